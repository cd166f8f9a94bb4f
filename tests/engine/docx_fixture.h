// Small .docx packages written by the tests themselves, and reading back what was saved.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"
#include "watermark/word.h"

namespace inkveil::testing {

// Namespace declarations of a WordprocessingML root element, as Word writes them.
extern const char* const kWordNamespaces;

// A document: body markup, headers and footers (with their relationship ids), settings, and
// any further parts and relationships of the main part.
class DocxBuilder {
  public:
    DocxBuilder& Body(std::string xml);
    DocxBuilder& Background(std::string xml);
    // Further namespace declarations of the main part's root.
    DocxBuilder& RootNamespaces(std::string declarations);
    DocxBuilder& Header(const std::string& file, const std::string& id, std::string innerXml);
    DocxBuilder& Footer(const std::string& file, const std::string& id, std::string innerXml);
    DocxBuilder& Settings(std::string innerXml);
    // A part of the package with a relationship from the main part.
    DocxBuilder& Related(const std::string& part, const std::string& id, const std::string& type,
                         std::string bytes, bool stored = false);
    // A relationship of the main part to something outside the package.
    DocxBuilder& External(const std::string& id, const std::string& type,
                          const std::string& target);
    // A part that only other parts' relationships reach, with its content type.
    DocxBuilder& Part(const std::string& part, const std::string& contentType, std::string bytes);
    DocxBuilder& RelationshipsOf(const std::string& part, std::string xml);
    void Write(const std::string& path) const;

  private:
    DocxBuilder& Story(const std::string& kind, const std::string& root, const std::string& file,
                       const std::string& id, const std::string& innerXml);
    struct Entry {
        std::string Name, Bytes;
        bool Stored = false;
    };
    std::string body_ = "<w:p/>";
    std::string background_;
    std::string rootNamespaces_;
    std::string settings_;
    std::string relationships_;
    std::string overrides_;
    std::vector<Entry> parts_;
};

// Writes a zip archive of the entries as given.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

// The inflated entries of a zip archive, by name.
std::map<std::string, std::string> ReadZip(const std::string& path);
// An entry as stored (compressed) in the archive.
std::string StoredEntry(const std::string& path, const std::string& name);

// An engine application, and a document of it opened from path.
std::unique_ptr<word::Application> NewApplication();

}  // namespace inkveil::testing
