// An open package: its parts as they are in the file, the ones changed, added or dropped since,
// and writing it back in place.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/package/content_types.h"
#include "engine/package/deflate_splice.h"
#include "engine/package/part_name.h"
#include "engine/package/quick_deflate.h"
#include "engine/package/relationships.h"
#include "engine/package/zip_archive.h"
#include "engine/xml/scanned_part.h"
#include "engine/xml/xml_part.h"
#include "platform/document_file.h"

namespace inkveil::engine {

// What the parsed XML parts of one document may hold at once. The XML of real documents takes two
// to three times its size once parsed; markup made of nothing but tiny elements takes up to
// twenty times, and is refused well before the machine's memory is exhausted.
inline constexpr std::uint64_t kMaxParseMemoryBytes = 512ull << 20;

// What one open document takes at most: the parts read (kMaxDocumentBytes), their parse
// (kMaxParseMemoryBytes), and at save the parts written anew and their compression.
inline constexpr std::uint64_t kMaxDocumentMemoryBytes = 1ull << 30;

class Package {
  public:
    // Throws EngineError with the description of what is wrong with the file.
    static std::unique_ptr<Package> Open(const std::string& path);
    ~Package();

    bool Has(const std::string& partName) const;
    // The part parsed (once, on first use). Throws when it is missing or not XML. keepOriginal:
    // see XmlPart's constructor.
    XmlPart& Xml(const std::string& partName, bool keepOriginal = false);
    // The part's inflated bytes as stored in the file; throws when it is missing. A small
    // part's bytes are kept until it is parsed, so that it is inflated only once.
    std::string StoredBytes(const std::string& partName) const;
    // The same bytes looked at where they are kept (else read into scratch), valid until the
    // part is parsed or scratch changes.
    std::string_view StoredView(const std::string& partName, std::string& scratch) const;
    // The part read without a tree (see ScannedXmlPart), when the scan takes it; else nothing,
    // and the part is parsed (Xml gives it) or refused as Xml refuses it.
    // scan(name, bytes) is ScannedXmlPart::Scan with the caller's visitor.
    using PartScan =
        std::function<std::unique_ptr<ScannedXmlPart>(const std::string&, std::string&)>;
    ScannedXmlPart* Scan(const std::string& partName, const PartScan& scan);
    // The tree of a part scanned before, parsed from its bytes (Xml gives it from here on); the
    // scan is handed back with its fragments, to carry what changed in them over.
    std::unique_ptr<ScannedXmlPart> ParseScanned(const std::string& partName);
    bool IsParsed(const std::string& partName) const;
    // Writes the part out now as the save would write it (its patches applied and checked, a
    // small part deflated) and frees its tree, its buffer and its original bytes: a document of
    // thousands of headers holds a few of them at a time, not all until the save. Read again
    // (Xml, StoredBytes), the part is what was written; changed again after that, it is written
    // whole from its tree. False, and nothing done, when the part is not parsed or is dropped.
    // Throws EngineError, as the save would, when the part could not be read back.
    bool WriteOut(const std::string& partName);
    Relationships& RelationshipsOf(const std::string& sourcePart);
    // Whether the part may have relationships: its relationships part is in the package, or
    // relationships were added to it. Asks nothing of RelationshipsOf.
    bool HasRelationships(const std::string& sourcePart) const;
    ContentTypes& Types() { return *contentTypes_; }
    // Every part present, relationship parts included, in the order they will be written.
    std::vector<std::string> PartNames() const;

    XmlPart& AddXml(const std::string& partName, std::string bytes, const std::string& type);
    void AddBinary(const std::string& partName, std::shared_ptr<const std::string> bytes);
    // Drops a part with its relationships part and its content-type override.
    void Drop(const std::string& partName);
    // The first name folder + stem + n + "." + extension (n = 1, 2, ...) that no part has.
    std::string FreeName(const std::string& folder, const std::string& stem,
                         const std::string& extension) const;

    // Writes the package over its file (see ReplaceFileSafely) when anything changed; the
    // package is closed (and its file unlocked) after.
    void SaveAndClose();

  private:
    explicit Package(std::unique_ptr<platform::DocumentFile> file);
    std::string StoredName(const std::string& partName) const;
    std::string TakeInflated(const std::string& partName, std::size_t index);
    // The part's original bytes with its patches, when it can be written so: as bytes, or as
    // its stored stream spliced (see SpliceDeflateStream). The part's tree is freed.
    struct Patched {
        std::string Bytes;
        std::optional<SplicedStream> Spliced;
    };
    std::optional<Patched> WritePatched(XmlPart& part);
    // The part's original bytes with the patches (read again unless at hand); buffer is memory
    // to use.
    Patched WritePatches(const std::string& partName, const std::vector<XmlPatch>& patches,
                         std::string buffer, std::optional<std::string> original);
    void Undrop(std::string_view partName);
    // Forgets what was written out of a part made anew.
    void Unwrite(std::string_view partName);
    // What was written of a part written out: deflated (as an entry takes it), or the bytes
    // to deflate with the archive.
    struct WrittenOut {
        std::shared_ptr<const SplicedStream> Deflated;
        std::shared_ptr<const std::string> Bytes;
    };
    std::string WrittenBytes(const WrittenOut& written) const;

    std::unique_ptr<platform::DocumentFile> file_;  // open and locked while the package is
    ParseBudget parseBudget_{kMaxParseMemoryBytes};
    KnownDeclarations knownDeclarations_;  // of the parts read and written
    std::unique_ptr<ZipArchive> archive_;  // reads file_
    std::unique_ptr<ContentTypes> contentTypes_;
    PartHashMap<std::unique_ptr<XmlPart>> xml_;
    PartMap<std::unique_ptr<ScannedXmlPart>> scanned_;
    PartMap<std::unique_ptr<Relationships>> rels_;        // by source part
    PartHashMap<Relationships*> relsBySource_;            // the same, found by hash
    PartMap<std::shared_ptr<const std::string>> binary_;  // added
    std::vector<std::string> added_;                      // names, in order
    PartSet dropped_;
    PartHashMap<WrittenOut> writtenOut_;
    QuickDeflater quickDeflater_;                // of the parts written out
    PartSet readAgain_;                          // parsed again from what was written out
    mutable PartHashMap<std::string> inflated_;  // read, not yet parsed
    mutable std::size_t inflatedBytes_ = 0;
};

}  // namespace inkveil::engine
