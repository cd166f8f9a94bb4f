// Reading a saved .docx the way a test looks at it: parts, relationships, the headers each
// section shows, and the drawings of a part as Word's shape collections would count them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace inkveil::testing {

inline constexpr std::string_view kWordNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kOfficeRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kVmlNs = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view kWpsNs =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// One drawing object of a story part, as the word processor counts it: an
// mc:AlternateContent block, a w:drawing, or one VML shape of a w:pict.
struct Drawing {
    bool floating = false;
    bool picture = false;  // an embedded picture (DrawingML blip or VML image data)
    bool wordArt = false;  // VML text path, DrawingML WordArt or text warp
    bool behindText = false;
    double widthPt = 0;
    double heightPt = 0;
    std::string name;
    pugi::xml_node node;  // the element that holds the whole object
};

// The header and footer parts that apply to one section, inherited ones included; the
// keys are the reference types "default", "first" and "even".
struct SectionStories {
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> footers;
};

class DocxPackage {
  public:
    explicit DocxPackage(const std::filesystem::path& path);

    bool Has(const std::string& part) const { return parts_.count(part) != 0; }
    const std::string& Bytes(const std::string& part) const;
    std::vector<std::string> PartNames() const;

    // The parsed part; the document stays alive as long as the package.
    const pugi::xml_document& Xml(const std::string& part) const;

    std::string MainDocument() const;
    // Relationship id -> resolved target part name (internal targets only).
    std::map<std::string, std::string> Targets(const std::string& part) const;

    std::vector<SectionStories> Sections() const;

  private:
    std::map<std::string, std::string> parts_;
    mutable std::map<std::string, std::unique_ptr<pugi::xml_document>> parsed_;
};

// Elements named {ns}local below root (root included), in document order, with prefixes
// resolved through the namespace declarations in scope.
std::vector<pugi::xml_node> Elements(pugi::xml_node root, std::string_view ns,
                                     std::string_view local);
std::string NamespaceOf(pugi::xml_node element);
// The value of the attribute {ns}local of an element ("" when it has none).
std::string AttributeIn(pugi::xml_node element, std::string_view ns, std::string_view local);
std::string LocalName(pugi::xml_node element);

std::vector<Drawing> Drawings(const pugi::xml_document& part);

// The text of the paragraphs of a part, one entry per w:p of the top level of the story.
std::vector<std::string> ParagraphTexts(const pugi::xml_document& part);

}  // namespace inkveil::testing
