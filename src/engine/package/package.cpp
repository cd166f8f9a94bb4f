#include "engine/package/package.h"

#include <libdeflate.h>

#include <algorithm>

#include "engine/engine_error.h"
#include "engine/package/deflate_splice.h"
#include "engine/package/part_name.h"
#include "engine/package/safe_replace.h"
#include "engine/package/zip_writer.h"

namespace inkveil::engine {

Package::Package(std::unique_ptr<platform::DocumentFile> file)
    : file_(std::move(file)), archive_(ZipArchive::Open(*file_)) {}

Package::~Package() = default;

std::unique_ptr<Package> Package::Open(const std::string& path) {
    std::unique_ptr<Package> package(new Package(OpenOriginal(path)));
    ParseBudgetScope budget(package->parseBudget_);
    KnownDeclarationsScope known(package->knownDeclarations_);
    const auto types = package->archive_->Find(kContentTypesPart);
    if (!types) {
        throw EngineError(
            "文档不完整：缺少 [Content_Types].xml，不是有效的 Office Open XML 文档。");
    }
    package->contentTypes_ = std::make_unique<ContentTypes>(package->archive_->Read(*types));
    return package;
}

bool Package::Has(const std::string& partName) const {
    if (dropped_.contains(partName))
        return false;
    return archive_->Find(partName).has_value() || xml_.contains(partName) ||
           writtenOut_.contains(partName) || binary_.contains(partName);
}

std::string Package::StoredName(const std::string& partName) const {
    const auto index = archive_->Find(partName);
    return index ? archive_->EntryName(*index) : partName;
}

// The inflated bytes of a part about to be parsed or scanned: the copy kept of them handed
// over, or read from the archive (and not kept: the part holds them from now on).
std::string Package::TakeInflated(const std::string& partName, std::size_t index) {
    if (auto kept = inflated_.find(partName); kept != inflated_.end()) {
        std::string bytes = std::move(kept->second);
        inflatedBytes_ -= bytes.size();
        inflated_.erase(kept);
        return bytes;
    }
    return archive_->Read(index);
}

ScannedXmlPart* Package::Scan(const std::string& partName, const PartScan& scan) {
    if (const auto found = scanned_.find(partName); found != scanned_.end())
        return found->second.get();
    if (xml_.contains(partName) || writtenOut_.contains(partName) || !Has(partName))
        return nullptr;
    const auto index = archive_->Find(partName);
    if (!index)
        return nullptr;
    std::string bytes = TakeInflated(partName, *index);
    ParseBudgetScope budget(parseBudget_);
    KnownDeclarationsScope known(knownDeclarations_);
    const std::string stored = StoredName(partName);
    if (auto scanned = scan(stored, bytes)) {
        return scanned_.emplace(PartName(stored), std::move(scanned)).first->second.get();
    }
    auto part = std::make_unique<XmlPart>(stored, std::move(bytes));
    xml_.emplace(PartName(stored), std::move(part));
    return nullptr;
}

std::unique_ptr<ScannedXmlPart> Package::ParseScanned(const std::string& partName) {
    const auto found = scanned_.find(partName);
    if (found == scanned_.end())
        return nullptr;
    std::unique_ptr<ScannedXmlPart> scanned = std::move(found->second);
    scanned_.erase(found);
    ParseBudgetScope budget(parseBudget_);
    KnownDeclarationsScope known(knownDeclarations_);
    ReleaseParseMemory(scanned->ReservedParseMemory());
    auto part = std::make_unique<XmlPart>(scanned->Name(), scanned->TakeBytes());
    xml_.emplace(PartName(scanned->Name()), std::move(part));
    return scanned;
}

XmlPart& Package::Xml(const std::string& partName, bool keepOriginal) {
    if (const auto scanned = scanned_.find(partName); scanned != scanned_.end()) {
        // What changed in a scan is carried over by its owner (ParseScanned).
        if (scanned->second->Changed())
            throw std::logic_error("a changed scanned part read as a tree");
        ParseScanned(partName);
    }
    auto found = xml_.find(partName);
    if (found != xml_.end() && !dropped_.contains(partName))
        return *found->second;
    if (const auto written = writtenOut_.find(partName);
        written != writtenOut_.end() && !dropped_.contains(partName)) {
        ParseBudgetScope budget(parseBudget_);
        KnownDeclarationsScope known(knownDeclarations_);
        PartName name = written->first;
        auto part = std::make_unique<XmlPart>(name.Text(), WrittenBytes(written->second));
        readAgain_.insert(name);
        return *xml_.insert_or_assign(std::move(name), std::move(part)).first->second;
    }
    const auto index = archive_->Find(partName);
    if (!index || !Has(partName)) {
        throw EngineError("文档不完整：缺少部件 /" + partName + "。");
    }
    std::string bytes = TakeInflated(partName, *index);
    ParseBudgetScope budget(parseBudget_);
    KnownDeclarationsScope known(knownDeclarations_);
    auto part = std::make_unique<XmlPart>(StoredName(partName), std::move(bytes), keepOriginal);
    PartName name(part->Name());
    return *xml_.emplace(std::move(name), std::move(part)).first->second;
}

// What is kept of parts read but not parsed: headers and footers are read to find the ids in
// use and parsed soon after to take a watermark.
constexpr std::size_t kMaxKeptPartBytes = 256 << 10;
constexpr std::size_t kMaxKeptBytes = 8 << 20;

std::string Package::StoredBytes(const std::string& partName) const {
    std::string scratch;
    const std::string_view bytes = StoredView(partName, scratch);
    if (bytes.data() == scratch.data())
        return scratch;
    return std::string(bytes);
}

std::string_view Package::StoredView(const std::string& partName, std::string& scratch) const {
    if (const auto written = writtenOut_.find(partName);
        written != writtenOut_.end() && !dropped_.contains(partName)) {
        if (written->second.Bytes)
            return *written->second.Bytes;
        scratch = WrittenBytes(written->second);
        return scratch;
    }
    const auto index = archive_->Find(partName);
    if (!index || dropped_.contains(partName)) {
        throw EngineError("文档不完整：缺少部件 /" + partName + "。");
    }
    if (const auto kept = inflated_.find(partName); kept != inflated_.end())
        return kept->second;
    std::string bytes = archive_->Read(*index);
    if (bytes.size() <= kMaxKeptPartBytes && inflatedBytes_ + bytes.size() <= kMaxKeptBytes &&
        !xml_.contains(partName)) {
        inflatedBytes_ += bytes.size();
        return inflated_.emplace(PartName(archive_->EntryName(*index)), std::move(bytes))
            .first->second;
    }
    scratch = std::move(bytes);
    return scratch;
}

bool Package::IsParsed(const std::string& partName) const {
    return xml_.contains(partName);
}

Relationships& Package::RelationshipsOf(const std::string& sourcePart) {
    if (const auto found = relsBySource_.find(sourcePart); found != relsBySource_.end())
        return *found->second;
    const std::string relsName = RelationshipsPartOf(sourcePart);
    std::optional<std::string> bytes;
    if (const auto index = archive_->Find(relsName); index && !dropped_.contains(relsName))
        bytes = archive_->Read(*index);
    ParseBudgetScope budget(parseBudget_);
    KnownDeclarationsScope known(knownDeclarations_);
    auto relationships = std::make_unique<Relationships>(sourcePart, std::move(bytes));
    PartName name(sourcePart);
    Relationships& made = *relationships;
    relsBySource_.emplace(name, &made);
    rels_.emplace(std::move(name), std::move(relationships));
    return made;
}

bool Package::HasRelationships(const std::string& sourcePart) const {
    if (const auto found = relsBySource_.find(sourcePart); found != relsBySource_.end())
        return !found->second->All().empty();
    const std::string relsName = RelationshipsPartOf(sourcePart);
    return archive_->Find(relsName).has_value() && !dropped_.contains(relsName);
}

std::vector<std::string> Package::PartNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < archive_->EntryCount(); ++i) {
        const std::string& name = archive_->EntryName(i);
        if (!name.empty() && name.back() != '/' && !dropped_.contains(name)) {
            names.push_back(name);
        }
    }
    for (const auto& name : added_) {
        if (!dropped_.contains(name))
            names.push_back(name);
    }
    for (const auto& [source, relationships] : rels_) {
        if (relationships->Exists() && !archive_->Find(relationships->PartName()) &&
            !dropped_.contains(relationships->PartName())) {
            names.push_back(relationships->PartName());
        }
    }
    return names;
}

XmlPart& Package::AddXml(const std::string& partName, std::string bytes, const std::string& type) {
    Undrop(partName);
    Unwrite(partName);
    auto part = std::make_unique<XmlPart>(partName, std::move(bytes));
    part->MarkChanged();
    XmlPart& added = *xml_.insert_or_assign(PartName(partName), std::move(part)).first->second;
    added_.push_back(partName);
    contentTypes_->AddOverride(partName, type);
    return added;
}

void Package::AddBinary(const std::string& partName, std::shared_ptr<const std::string> bytes) {
    Undrop(partName);
    Unwrite(partName);
    binary_.insert_or_assign(PartName(partName), std::move(bytes));
    added_.push_back(partName);
}

void Package::Unwrite(std::string_view partName) {
    if (const auto found = writtenOut_.find(partName); found != writtenOut_.end())
        writtenOut_.erase(found);
    if (const auto found = readAgain_.find(partName); found != readAgain_.end())
        readAgain_.erase(found);
}

void Package::Undrop(std::string_view partName) {
    if (const auto found = dropped_.find(partName); found != dropped_.end())
        dropped_.erase(found);
}

void Package::Drop(const std::string& partName) {
    dropped_.emplace(partName);
    dropped_.emplace(RelationshipsPartOf(partName));
    contentTypes_->RemoveOverride(partName);
}

std::string Package::FreeName(const std::string& folder, const std::string& stem,
                              const std::string& extension) const {
    for (int n = 1;; ++n) {
        std::string name = folder + stem + std::to_string(n) + "." + extension;
        if (!Has(name))
            return name;
    }
}

namespace {

constexpr std::uint16_t kMethodDeflate = 8;
// Below this a part is deflated whole again: it takes less than the splice's fixed costs. The
// archive keeps the stored bytes of a part this large from its read.
constexpr std::uint64_t kSpliceFloor = kKeptStoredFloor;

[[noreturn]] void FailReading(const std::string& partName) {
    throw EngineError("保存前的检查发现修改后的文档部件 /" + partName +
                      " 无法重新读取，文档未保存，原文件未改动。");
}

// What the check of a written part found, as the save's refusal.
[[noreturn]] void FailWrittenCheck(const EngineError& error) {
    throw EngineError("保存前的检查发现修改后的文档部件无法重新读取（" + std::string(error.what()) +
                      "），文档未保存，原文件未改动。");
}

[[noreturn]] void FailPatchCheck(const std::string& partName) {
    throw EngineError("保存前的检查发现修改后的文档部件 /" + partName +
                      " 无法重新读取（修改之处在原有内容中无法定位），文档未保存，"
                      "原文件未改动。");
}

// Nothing is written that could not be read back: each patch's markup is well-formed, and the
// rest is the original's, which was.
void CheckPatches(const std::string& partName, const std::vector<XmlPatch>& patches) {
    for (const XmlPatch& patch : patches) {
        if (!PatchParses(patch))
            FailReading(partName);
    }
}

}  // namespace

std::optional<Package::Patched> Package::WritePatched(XmlPart& part) {
    const auto index = archive_->Find(part.Name());
    auto patches = part.Patches();
    if (!index || !patches)
        return std::nullopt;  // written whole
    // Nothing is written that could not be read back: each patch's markup is well-formed, and
    // the rest is the original's, which was.
    std::size_t growth = 0;
    bool content = false;
    for (const XmlPatch& patch : *patches) {
        if (patch.What == XmlPatch::Kind::ReplaceContent) {
            content = true;
            try {
                if (!CheckWrittenContent(part.Name(), patch.Bytes, patch.CheckedMarkup))
                    return std::nullopt;  // declares a namespace: written whole
            } catch (const EngineError& error) {
                FailWrittenCheck(error);
            }
        } else if (!PatchParses(patch)) {
            FailReading(part.Name());
        }
        growth += patch.Bytes.size();
    }
    std::optional<std::string> original = part.TakeOriginal();
    if (content) {
        // A header's or footer's content: the original bytes are taken beside the tree, which
        // writes the part whole when they are not where the tree says.
        std::string bytes;
        if (original)
            bytes = std::move(*original);
        else
            archive_->ReadAgain(*index, bytes, growth);
        const auto located = LocatePatches(bytes, 0, *patches);
        if (!located)
            return std::nullopt;
        ApplyPatches(bytes, *located);
        part.ReleaseBuffer();
        return Patched{std::move(bytes), std::nullopt};
    }
    // The tree goes first (the patches hold what it changed); its buffer's memory is used for
    // what follows.
    return WritePatches(part.Name(), *patches, part.ReleaseBuffer(), std::move(original));
}

Package::Patched Package::WritePatches(const std::string& partName,
                                       const std::vector<XmlPatch>& patches, std::string buffer,
                                       std::optional<std::string> original) {
    const auto index = archive_->Find(partName);
    if (!index)
        throw std::logic_error("a patched part that the package does not hold");
    Patched patched;
    // A large deflated part keeps its stored stream but around the changes, when the new
    // stream inflates to the size and CRC-32 it declares; else it is deflated whole. That is
    // shown by the splice (its new blocks inflated, its boundaries and the bits it keeps checked)
    // when the stored stream is the one the part's bytes were inflated from and checked, else
    // by inflating the new stream whole.
    const ZipEntryLayout& entry = archive_->Entry(*index);
    if (entry.Method == kMethodDeflate && entry.Size >= kSpliceFloor) {
        std::string packed;
        // Room for the bytes deflated anew, so that the splice made in place keeps its memory.
        const bool atHand = original && original->size() == entry.Size;
        bool asRead = false;
        if (archive_->TakeStored(*index, packed,
                                 static_cast<std::size_t>(entry.PackedSize / 64) + (256 << 10),
                                 &asRead)) {
            // The original bytes at hand need the stream's block ends and the blocks around the
            // changes inflated again, not the whole stream.
            patched.Spliced =
                atHand ? SpliceDeflateStream(std::move(packed), *original, entry.Crc, patches)
                       : SpliceDeflateStream(packed, entry.Size, entry.Crc, patches);
        }
        packed = std::string();
        if (patched.Spliced) {
            // Checked in the tree's buffer, or else in the original bytes' memory.
            const bool inOriginal = atHand && buffer.capacity() < entry.Size;
            if ((asRead && patched.Spliced->Proven) ||
                InflatesAsDeclared(*patched.Spliced, inOriginal ? *original : buffer)) {
                KeepSpareMemory(std::move(buffer));
                if (original)
                    KeepSpareMemory(std::move(*original));
                return patched;
            }
            patched.Spliced.reset();
            if (inOriginal)
                original.reset();
        }
    }
    // The original bytes (again), and the patches in them.
    std::string bytes;
    if (original) {
        bytes = std::move(*original);
    } else {
        std::size_t growth = 0;
        for (const XmlPatch& patch : patches)
            growth += patch.Bytes.size();
        bytes = std::move(buffer);
        archive_->ReadAgain(*index, bytes, growth);
    }
    const auto located = LocatePatches(bytes, 0, patches);
    if (!located)
        FailPatchCheck(partName);
    ApplyPatches(bytes, *located);
    patched.Bytes = std::move(bytes);
    return patched;
}

std::string Package::WrittenBytes(const WrittenOut& written) const {
    if (written.Bytes)
        return *written.Bytes;
    const SplicedStream& stream = *written.Deflated;
    std::string bytes(static_cast<std::size_t>(stream.Size), '\0');
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        throw std::bad_alloc();
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor, stream.Packed.data(), stream.Packed.size(),
                                      bytes.data(), bytes.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS)
        throw std::logic_error("a part written out that does not inflate");
    return bytes;
}

bool Package::WriteOut(const std::string& partName) {
    const auto found = xml_.find(partName);
    if (found == xml_.end() || dropped_.contains(partName))
        return false;
    XmlPart& part = *found->second;
    const bool again = readAgain_.contains(partName);
    if (!part.Changed() && !again && !archive_->Find(partName))
        return false;  // an added part that is not changed: not written out
    if (part.Changed()) {
        WrittenOut written;
        // As the save writes it: patched from its original bytes when it can be, else whole
        // and checked (a part read again has no original bytes but what was written).
        std::optional<Patched> patched;
        if (!again && part.Patchable())
            patched = WritePatched(part);
        if (patched && patched->Spliced) {
            written.Deflated = std::make_shared<const SplicedStream>(std::move(*patched->Spliced));
        } else {
            std::string bytes;
            if (patched) {
                bytes = std::move(patched->Bytes);
            } else {
                bytes = part.Serialize();
                KnownDeclarationsScope known(knownDeclarations_);
                try {
                    CheckWrittenXml(part.Name(), bytes);
                } catch (const EngineError& error) {
                    FailWrittenCheck(error);
                }
            }
            if (auto deflated = DeflateSmallPart(bytes, quickDeflater_))
                written.Deflated = std::make_shared<const SplicedStream>(std::move(*deflated));
            else
                written.Bytes = std::make_shared<const std::string>(std::move(bytes));
        }
        writtenOut_.insert_or_assign(PartName(part.Name()), std::move(written));
    }
    // Unchanged, the part is read again from the archive (or from what was written before).
    // Its tree is freed: what it took of the budget counts again only if it is read again.
    ParseBudgetScope budget(parseBudget_);
    ReleaseParseMemory(part.ParseMemory());
    xml_.erase(found);
    if (const auto read = readAgain_.find(partName); read != readAgain_.end())
        readAgain_.erase(read);
    return true;
}

void Package::SaveAndClose() {
    // Closed whether the save succeeds or not: its parts are gone, and the document must not
    // stay held (on Windows, unreadable by anyone else) after a refused save.
    struct Closing {
        Package& Closed;
        ~Closing() {
            Closed.archive_.reset();
            Closed.file_.reset();
        }
    } closing{*this};
    for (const auto& [source, relationships] : rels_) {
        if (relationships->Exists() && !archive_->Find(relationships->PartName())) {
            contentTypes_->EnsureDefault(
                "rels", "application/vnd.openxmlformats-package.relationships+xml");
            break;
        }
    }
    PartHashMap<std::shared_ptr<const std::string>> rewritten;
    // The parts serialized anew, to be checked; a patched part was checked as it was patched.
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> serialized;
    const auto rewrite = [&](const std::string& name, std::string bytes, bool checked = false) {
        auto shared = std::make_shared<const std::string>(std::move(bytes));
        rewritten.insert_or_assign(PartName(name), shared);
        if (!checked)
            serialized.emplace_back(name, shared);
        return shared;
    };
    if (contentTypes_->Changed())
        rewrite(kContentTypesPart, contentTypes_->Serialize());
    // The package is closing: each parsed part goes as soon as it is written out, so that the
    // tree and buffer of a large part are not held beside its new bytes. A part changed only
    // in a few elements is its original bytes with those patched.
    PartHashMap<std::shared_ptr<const SplicedStream>> spliced;
    const auto written = [&](const PartName& name, const std::string& stored, Patched patches) {
        if (patches.Spliced) {
            spliced.insert_or_assign(
                name, std::make_shared<const SplicedStream>(std::move(*patches.Spliced)));
        } else {
            rewrite(stored, std::move(patches.Bytes), true);
        }
    };
    // A scanned part holds its original bytes: only its changes are written.
    for (auto& [name, part] : scanned_) {
        if (part->Changed()) {
            const std::vector<XmlPatch> patches = part->Patches();
            CheckPatches(part->Name(), patches);
            written(name, part->Name(),
                    WritePatches(part->Name(), patches, std::string(), part->TakeBytes()));
        } else {
            KeepSpareMemory(part->TakeBytes());
        }
        part.reset();
    }
    scanned_.clear();
    for (auto& [name, part] : xml_) {
        if (readAgain_.contains(name)) {
            // What was written out stands unless the part changed since it was read again.
            if (part->Changed()) {
                writtenOut_.erase(name);
                rewrite(part->Name(), part->Serialize());
            }
            part.reset();
            continue;
        }
        if (part->Patchable()) {
            if (auto patches = WritePatched(*part)) {
                written(name, part->Name(), std::move(*patches));
                part.reset();
                continue;
            }
        }
        if (part->Changed())
            rewrite(part->Name(), part->Serialize());
        part.reset();
    }
    xml_.clear();
    inflated_.clear();
    for (auto& [name, out] : writtenOut_) {
        if (out.Deflated)
            spliced.insert_or_assign(name, std::move(out.Deflated));
        else
            rewritten.insert_or_assign(name, std::move(out.Bytes));
    }
    writtenOut_.clear();
    // Headers that got the same picture have the same relationships: those bytes are made,
    // held and checked once.
    std::shared_ptr<const std::string> lastRelationships;
    const Relationships* lastWritten = nullptr;
    for (const auto& [source, relationships] : rels_) {
        if (!relationships->Changed())
            continue;
        if (lastWritten != nullptr && relationships->WritesAsNew(*lastWritten)) {
            rewritten.insert_or_assign(PartName(relationships->PartName()), lastRelationships);
            continue;
        }
        std::string bytes = relationships->Serialize();
        lastWritten = relationships.get();
        if (lastRelationships && *lastRelationships == bytes) {
            rewritten.insert_or_assign(PartName(relationships->PartName()), lastRelationships);
            continue;
        }
        lastRelationships = rewrite(relationships->PartName(), std::move(bytes));
    }
    // Nothing is written that could not be read back: every part serialized anew is checked
    // (see CheckWrittenXml) before the original is replaced.
    KnownDeclarationsScope known(knownDeclarations_);
    for (const auto& [name, bytes] : serialized) {
        try {
            CheckWrittenXml(name, *bytes);
        } catch (const EngineError& error) {
            FailWrittenCheck(error);
        }
    }
    for (const auto& [name, bytes] : binary_)
        rewritten.insert_or_assign(name, bytes);
    // As in Word, closing an unchanged document with saving leaves its file alone.
    if (rewritten.empty() && spliced.empty() && added_.empty() && dropped_.empty())
        return;

    std::vector<OutputEntry> entries;
    for (const std::string& name : PartNames()) {
        const auto bytes = rewritten.find(name);
        if (bytes != rewritten.end()) {
            entries.push_back(
                {name, std::nullopt, bytes->second, nullptr, 0, 0, binary_.contains(name)});
        } else if (const auto stream = spliced.find(name); stream != spliced.end()) {
            // The stream lives as long as the entries do.
            entries.push_back(
                {name, std::nullopt, nullptr,
                 std::shared_ptr<const std::string>(stream->second, &stream->second->Packed),
                 stream->second->Size, stream->second->Crc});
        } else {
            entries.push_back({name, archive_->Find(name), nullptr, nullptr, 0, 0});
        }
    }
    ReplaceFileSafely(*file_, [&](platform::ReplacementFile& replacement) {
        WriteZipArchive(replacement, *archive_, entries, quickDeflater_);
    });
}

}  // namespace inkveil::engine
