/*
 * Assembles Word packages from XML fragments, writes them as zip archives and reads archives back
 * for inspection. The builder methods only gather strings: parts, content-type overrides and the
 * relationships of the main document; Write wraps these in the fixed package parts and sends them
 * through AddEntry to libzip. Fragments are concatenated as given, with no escaping or validation,
 * so a caller can produce malformed XML as easily as valid XML. WriteZip skips the package layer
 * and stores exactly the entries it is given, while ReadZip and StoredEntry return decompressed
 * contents and raw compressed bytes respectively.
 */
#include "engine/docx_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/builtin_engine.h"

namespace inkveil::testing {

using inkveil::engine::MakeBuiltinEngineFactory;

// Declared on the root of the document, header, footer and settings parts, so fragments can use
// these prefixes without declaring them. The string has no space at either end; whoever inserts it
// supplies the separators.
const char* const kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

namespace {

constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Ends in a slash so that a short type such as "header" can be appended directly to form the full
// relationship type.
constexpr const char* kRelBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Failures surface as exceptions. Adding a name that is already in the archive also fails, because
// no overwrite flag is passed, so duplicate part names end in a throw rather than a silent
// replacement.
void AddEntry(zip_t* archive, const std::string& name, const std::string& bytes, bool stored) {
    // libzip copies nothing: the buffer must live until zip_close, so keep a copy it frees.
    void* copy = std::malloc(bytes.size() + 1);
    // The extra byte in the allocation keeps the request non-zero for an empty entry; only
    // bytes.size() bytes are copied and handed on.
    std::memcpy(copy, bytes.data(), bytes.size());
    // The final 1 hands the malloc'd block to libzip, which releases it with free, so it must not
    // come from new or from a std::string.
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        throw std::runtime_error("cannot add " + name);
    // Stored entries keep their bytes unchanged inside the archive, while the others are deflated
    // at the default level, which is what 0 selects.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
}

}  // namespace

DocxBuilder& DocxBuilder::Body(std::string xml) {
    body_ = std::move(xml);
    return *this;
}

DocxBuilder& DocxBuilder::Background(std::string xml) {
    background_ = std::move(xml);
    return *this;
}

// The leading space separates these attributes from kWordNamespaces in the document root. They
// must not redeclare a prefix listed there, since a repeated attribute is not well-formed XML.
// Headers, footers and settings don't receive them.
DocxBuilder& DocxBuilder::RootNamespaces(std::string declarations) {
    rootNamespaces_ = " " + std::move(declarations);
    return *this;
}

DocxBuilder& DocxBuilder::Header(const std::string& file, const std::string& id,
                                 std::string innerXml) {
    return Story("header", "hdr", file, id, innerXml);
}

DocxBuilder& DocxBuilder::Footer(const std::string& file, const std::string& id,
                                 std::string innerXml) {
    return Story("footer", "ftr", file, id, innerXml);
}

// Registers the content type, then lets Related add the part and its relationship. With file
// "header1.xml" and kind "header", the override names /word/header1.xml, the part is
// word/header1.xml with root w:hdr, and the relationship target is header1.xml.
DocxBuilder& DocxBuilder::Story(const std::string& kind, const std::string& root,
                                const std::string& file, const std::string& id,
                                const std::string& innerXml) {
    overrides_ += "<Override PartName=\"/word/" + file +
                  "\" ContentType=\"application/vnd.openxmlformats-officedocument."
                  "wordprocessingml." +
                  kind + "+xml\"/>";
    return Related("word/" + file, id, kind,
                   std::string(kDeclaration) + "<w:" + root + " " + kWordNamespaces + ">" +
                       innerXml + "</w:" + root + ">");
}

// The part name and relationship id are fixed, so call this at most once per builder: a second
// call queues the same part again and Write then throws.
DocxBuilder& DocxBuilder::Settings(std::string innerXml) {
    overrides_ +=
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    return Related("word/settings.xml", "rIdSettings", "settings",
                   std::string(kDeclaration) + "<w:settings " + kWordNamespaces + ">" + innerXml +
                       "</w:settings>");
}

// The part must start with "word/", because targets are relative to the folder of the main
// document: substr(5) turns "word/media/a.png" into "media/a.png". No override is added here, so a
// part without one of its own takes its content type from the Default extensions in Write: rels,
// xml and png.
DocxBuilder& DocxBuilder::Related(const std::string& part, const std::string& id,
                                  const std::string& type, std::string bytes, bool stored) {
    relationships_ += "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" +
                      part.substr(5) + "\"/>";
    parts_.push_back({part, std::move(bytes), stored});
    return *this;
}

// Adds a relationship but no part. The target goes into an attribute unescaped, so an ampersand
// has to arrive already written as an entity.
DocxBuilder& DocxBuilder::External(const std::string& id, const std::string& type,
                                   const std::string& target) {
    relationships_ += "<Relationship Id=\"" + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" +
                      target + "\" TargetMode=\"External\"/>";
    return *this;
}

// Adds a part with its own content type but no relationship from the main document. The name takes
// no leading slash, as one is prepended for the override only.
DocxBuilder& DocxBuilder::Part(const std::string& part, const std::string& contentType,
                               std::string bytes) {
    overrides_ += "<Override PartName=\"/" + part + "\" ContentType=\"" + contentType + "\"/>";
    parts_.push_back({part, std::move(bytes), false});
    return *this;
}

// Turns "word/header1.xml" into "word/_rels/header1.xml.rels". For a name without a slash, rfind
// gives npos and npos + 1 wraps to 0, so the folder is empty and the result starts with "_rels/".
// Don't pass word/document.xml, whose relationships Write generates itself.
DocxBuilder& DocxBuilder::RelationshipsOf(const std::string& part, std::string xml) {
    const auto slash = part.rfind('/');
    parts_.push_back({part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels",
                      std::string(kDeclaration) +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                          "relationships\">" +
                          xml + "</Relationships>",
                      false});
    return *this;
}

// Leaves the builder unchanged, so it can be extended and written again. An existing file at the
// path is replaced.
void DocxBuilder::Write(const std::string& path) const {
    std::vector<Entry> entries;
    entries.push_back(
        {"[Content_Types].xml",
         std::string(kDeclaration) +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
             overrides_ + "</Types>"});
    entries.push_back(
        {"_rels/.rels", std::string(kDeclaration) +
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                            "2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                            kRelBase +
                            "officeDocument\" Target=\"word/document.xml\"/>"
                            "</Relationships>"});
    // The background goes before w:body, the order the document schema requires.
    entries.push_back({"word/document.xml", std::string(kDeclaration) + "<w:document " +
                                                kWordNamespaces + rootNamespaces_ + ">" +
                                                background_ + "<w:body>" + body_ +
                                                "</w:body></w:document>"});
    // Written even when no relationships were added, in which case the element is empty.
    entries.push_back({"word/_rels/document.xml.rels",
                       std::string(kDeclaration) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                           "2006/relationships\">" +
                           relationships_ + "</Relationships>"});
    entries.insert(entries.end(), parts_.begin(), parts_.end());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + path);
    for (const Entry& entry : entries)
        AddEntry(archive, entry.Name, entry.Bytes, entry.Stored);
    // libzip reads the sources, compresses and writes the file only at this point, so disk errors
    // show up here rather than in AddEntry.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path);
}

// Adds no package parts of its own, which permits archives that are not valid Word files. Entries
// keep the order of the vector and are all deflated.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, bytes] : entries)
        AddEntry(archive, name, bytes, false);
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path);
}

// The result is sorted by name, so archive order is not visible to callers. ZIP_CHECKCONS makes
// opening stricter, rejecting archives whose headers disagree.
std::map<std::string, std::string> ReadZip(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr)
        throw std::runtime_error("not a zip archive: " + path);
    std::map<std::string, std::string> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        // Read past the end too: only then does libzip compare the entry's CRC-32.
        char past = 0;
        // The order matters: the first read must deliver the full uncompressed size, and the
        // second must return 0 for end of data. A checksum mismatch makes a read return -1 and so
        // fails the test.
        const bool read =
            file != nullptr &&
            zip_fread(file, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size) &&
            zip_fread(file, &past, 1) == 0;
        if (file != nullptr)
            zip_fclose(file);
        if (!read) {
            zip_discard(archive);
            throw std::runtime_error("an entry that does not read back as stored: " +
                                     std::string(stat.name));
        }
        entries[stat.name] = bytes;
    }
    // Nothing was modified, so the archive is released without the write step of zip_close.
    zip_discard(archive);
    return entries;
}

// Returns the entry's bytes as they lie in the archive: the content itself for a stored entry, a
// raw deflate stream for a deflated one. The named entry must exist.
std::string StoredEntry(const std::string& path, const std::string& name) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
        throw std::runtime_error("not a zip archive: " + path);
    zip_stat_t stat;
    zip_stat(archive, name.c_str(), 0, &stat);
    std::string bytes(stat.comp_size, '\0');
    // ZIP_FL_COMPRESSED turns off decompression, which is why the buffer is sized by comp_size and
    // not by size.
    zip_file_t* file = zip_fopen(archive, name.c_str(), ZIP_FL_COMPRESSED);
    zip_fread(file, bytes.data(), stat.comp_size);
    zip_fclose(file);
    zip_discard(archive);
    return bytes;
}

// Goes through the builtin engine's factory, and the caller owns the returned application.
std::unique_ptr<word::Application> NewApplication() {
    return MakeBuiltinEngineFactory()->Create(word::kWordProgId);
}

}  // namespace inkveil::testing
