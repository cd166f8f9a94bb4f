#include "engine/package/relationships.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "engine/engine_error.h"
#include "engine/package/part_name.h"
#include "engine/xml/prefixes.h"
#include "engine/xml/scanned_part.h"
#include "engine/xml/xml_part.h"
#include "engine/xml/xml_tokenizer.h"

namespace inkveil::engine {
namespace {

constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

constexpr std::string_view kTransitionalBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kStrictBase = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

// Whether bytes hold a control character (white space included), eight bytes at a time.
bool HoldsControlCharacters(std::string_view bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        if (((word - kOnes * 0x20) & ~word & kHighs) != 0)  // a byte below 0x20
            return true;
    }
    return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// An attribute's value as the parser gives it: the references of XML's own entities replaced.
// False for what the parser would change otherwise (character references, white space it turns
// into spaces), left to the tree. controls: whether the part holds control characters inside
// its root (white space the values are searched for only then); escaped: whether the value
// holds references.
bool DecodeValue(std::string_view value, bool controls, std::string& out, bool& escaped) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    constexpr auto npos = std::string_view::npos;
    escaped = value.find('&') != npos;
    if (!escaped && (!controls || (value.find('\n') == npos && value.find('\r') == npos &&
                                   value.find('\t') == npos))) {
        out.assign(value);
        return true;
    }
    out.clear();
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (c == '\t' || c == '\r' || c == '\n')
            return false;
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& [entity, replacement] : kEntities) {
            if (value.substr(i, entity.size()) == entity) {
                out += replacement;
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

// What the tokenizer tells of a part that holds nothing but relationships: the root
// "Relationships" declaring only the relationships namespace as the default one, and in it
// "Relationship" elements with no content, no prefixes and none but their four attributes, each
// once. Anything else is left to the tree. Noted on the way: whether the part is written as its
// tree would write it (nothing between the elements, attributes in double quotes after one space
// each, values escaped as the writer escapes them, empty elements closed by "/>", nothing after
// the root), and where the root's end tag starts.
class RelationshipsVisitor {
  public:
    RelationshipsVisitor(std::string_view bytes, bool controls, std::vector<Relationship>& out)
        : bytes_(bytes), out_(out), controls_(controls) {}

    void StartElement(std::string_view name, std::size_t begin, std::size_t depth) {
        depth_ = depth;
        begin_ = begin;
        tagLength_ = 1 + name.size();
        if (depth == 1) {
            usable_ = usable_ && name == "Relationships";
        } else if (depth == 2 && name == "Relationship") {
            out_.emplace_back();
            seen_ = 0;
            asWritten_ = asWritten_ && begin == next_;
        } else {
            usable_ = false;
        }
    }

    void Attribute(std::string_view name, std::string_view value) {
        if (!usable_)
            return;
        tagLength_ += name.size() + value.size() + 4;  // ' name="value"'
        asWritten_ = asWritten_ && value.data()[-1] == '"';
        if (depth_ == 1) {
            usable_ = !namespaced_ && name == "xmlns" && value == kRelationshipsNamespace;
            namespaced_ = true;
            return;
        }
        Relationship& relationship = out_.back();
        unsigned bit = 0;
        std::string* field = nullptr;
        if (name == "Id") {
            bit = 1;
            field = &relationship.Id;
        } else if (name == "Type") {
            bit = 2;
            field = &relationship.Type;
        } else if (name == "Target") {
            bit = 4;
            field = &relationship.Target;
        } else if (name == "TargetMode") {
            bit = 8;
            field = &mode_;
        }
        bool escaped = false;
        if (field == nullptr || (seen_ & bit) != 0 ||
            !DecodeValue(value, controls_, *field, escaped)) {
            usable_ = false;
            return;
        }
        if (escaped && asWritten_) {
            std::string written;
            AppendEscapedAttribute(written, *field);
            asWritten_ = written == value;
        }
        seen_ |= bit;
        if (bit == 8)
            relationship.External = mode_ == "External";
    }

    void StartTagEnd(std::size_t end) {
        const bool empty = bytes_[end - 2] == '/';
        asWritten_ =
            asWritten_ && end - begin_ == tagLength_ + (empty ? 2 : 1) && empty == (depth_ == 2);
        next_ = end;
    }

    void EndElement(std::size_t end) {
        if (end != next_) {  // the root's end tag
            static constexpr std::string_view kEndTag = "</Relationships>";
            asWritten_ = asWritten_ && end - next_ == kEndTag.size() && end == bytes_.size();
            rootEndTag_ = next_;
        }
    }

    bool Usable() const { return usable_ && namespaced_; }
    // Where the root's end tag starts, when the part is written as its tree would write it.
    std::optional<std::size_t> RootEndTag() const {
        return usable_ && asWritten_ && rootEndTag_ != 0 ? std::optional(rootEndTag_)
                                                         : std::nullopt;
    }

  private:
    std::string_view bytes_;
    std::vector<Relationship>& out_;
    std::string mode_;
    std::size_t depth_ = 0, begin_ = 0, tagLength_ = 0, next_ = 0, rootEndTag_ = 0;
    unsigned seen_ = 0;
    bool controls_;
    bool namespaced_ = false;
    bool usable_ = true;
    bool asWritten_ = true;
};

// A Relationship element as the part's writer writes it (no TargetMode: the engine adds only
// relationships to parts of the package).
void AppendRelationshipElement(std::string& out, std::string_view id, std::string_view type,
                               std::string_view target) {
    out += "<Relationship Id=\"";
    AppendEscapedAttribute(out, id);
    out += "\" Type=\"";
    AppendEscapedAttribute(out, type);
    out += "\" Target=\"";
    AppendEscapedAttribute(out, target);
    out += "\"/>";
}

}  // namespace

std::string TransitionalType(std::string_view type) {
    if (type.substr(0, kStrictBase.size()) == kStrictBase)
        return std::string(kTransitionalBase) + std::string(type.substr(kStrictBase.size()));
    return std::string(type);
}

std::string StrictType(std::string_view transitionalType) {
    if (transitionalType.substr(0, kTransitionalBase.size()) == kTransitionalBase) {
        return std::string(kStrictBase) +
               std::string(transitionalType.substr(kTransitionalBase.size()));
    }
    return std::string(transitionalType);
}

Relationships::Relationships(std::string sourcePart, std::optional<std::string> bytes)
    : sourcePart_(std::move(sourcePart)), relsPartName_(RelationshipsPartOf(sourcePart_)) {
    if (!bytes)
        return;
    if (!Scan(*bytes)) {
        xml_ = std::make_unique<XmlPart>(relsPartName_, std::move(*bytes));
        for (pugi::xml_node node : xml_->Root().children("Relationship")) {
            relationships_.push_back(
                {node.attribute("Id").value(), node.attribute("Type").value(),
                 node.attribute("Target").value(),
                 std::strcmp(node.attribute("TargetMode").value(), "External") == 0});
        }
    }
    targetParts_.resize(relationships_.size());
    Reindex();
    CheckTargets();
}

bool Relationships::Scan(std::string& bytes) {
    if (!PartScanningEnabled())
        return false;
    // A declaration and white space before the root, in UTF-8: a document type, comments or
    // another encoding are the tree's to read or refuse.
    const std::string prolog = bytes.substr(0, XmlPrologLength(bytes));
    if (prolog.find("<!") != std::string::npos || !IsUtf8Xml(bytes, prolog))
        return false;
    // Word writes none inside the root: values need not be searched for white space then.
    const bool controls = HoldsControlCharacters(std::string_view(bytes).substr(prolog.size()));
    std::vector<Relationship> read;
    RelationshipsVisitor visitor(bytes, controls, read);
    xml_scan::Tokenizer<RelationshipsVisitor> tokenizer(bytes, visitor);
    if (!tokenizer.Run() || !PrefixesAreOwn(tokenizer.Declared()))
        return false;
    // The tree the part would have made counts against the parse budget as it would have: a
    // part near the limit is left to the tree, which decides exactly. The reservation stays
    // when the tree is built after all (outside the package's budget, see Tree).
    const std::uint64_t tree = TreeBytes(tokenizer.Nodes(), tokenizer.Attributes());
    if (!ReserveParseMemory(tree + tree / 4))
        return false;
    ReleaseParseMemory(tree / 4);
    relationships_ = std::move(read);
    original_ = std::move(bytes);
    // A control character in a value would be written by the tree as a reference.
    rootEndTag_ = controls ? std::nullopt : visitor.RootEndTag();
    return true;
}

XmlPart& Relationships::Tree() {
    if (!xml_) {
        // The scan took only what the parser reads the same way: this parse does not fail.
        xml_ = std::make_unique<XmlPart>(relsPartName_, std::move(*original_));
        original_.reset();
        if (std::exchange(patched_, false))
            xml_->MarkChanged();
    }
    return *xml_;
}

void Relationships::CheckTargets() const {
    for (const Relationship& relationship : relationships_) {
        if (relationship.External)
            continue;
        const char* what = nullptr;
        if (ClimbsOutOfPackage(sourcePart_, relationship.Target)) {
            what = "指向压缩包之外";
        } else if (IsPackageBookkeeping(TargetPart(relationship))) {
            what = "指向文档包自身的结构部件";
        }
        if (what != nullptr) {
            throw EngineError("文档部件 /" + relsPartName_ + " 中的关系 " + relationship.Id +
                              "（目标“" + relationship.Target + "”）" + what +
                              "，不是有效的 Word 文档，已拒绝处理。");
        }
    }
}

void Relationships::Reindex() {
    byId_.clear();
    for (std::size_t i = 0; i < relationships_.size(); ++i)
        byId_.emplace(relationships_[i].Id, i);
}

const Relationship* Relationships::ById(const std::string& id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &relationships_[found->second];
}

const Relationship* Relationships::FirstOfType(const std::string& type) const {
    const std::string wanted = TransitionalType(type);
    for (const auto& relationship : relationships_) {
        if (TransitionalType(relationship.Type) == wanted)
            return &relationship;
    }
    return nullptr;
}

std::string Relationships::TargetPart(const Relationship& relationship) const {
    // One of these (as callers have it from All, ById or FirstOfType) has its target resolved.
    const Relationship* first = relationships_.data();
    const std::less<const Relationship*> before;
    if (!before(&relationship, first) && before(&relationship, first + relationships_.size())) {
        std::optional<std::string>& part =
            targetParts_[static_cast<std::size_t>(&relationship - first)];
        if (!part)
            part = ResolveTarget(sourcePart_, relationship.Target);
        return *part;
    }
    return ResolveTarget(sourcePart_, relationship.Target);
}

std::string Relationships::Add(const std::string& type, const std::string& targetPart) {
    // A part that did not exist is written from the relationships alone; one written as its tree
    // would write it takes the new relationship where the tree would write it.
    if (original_ && !rootEndTag_)
        Tree();
    if (!xml_ && !original_)
        built_ = true;
    std::string id;
    for (int n = static_cast<int>(relationships_.size()) + 1;; ++n) {
        id = "rId" + std::to_string(n);
        if (ById(id) == nullptr)
            break;
    }
    const std::string target = RelativeTarget(sourcePart_, targetPart);
    if (original_) {
        std::string element;
        AppendRelationshipElement(element, id, type, target);
        original_->insert(*rootEndTag_, element);
        *rootEndTag_ += element.size();
        patched_ = true;
    } else if (xml_) {
        pugi::xml_node node = xml_->Root().append_child("Relationship");
        node.append_attribute("Id") = id.c_str();
        node.append_attribute("Type") = type.c_str();
        node.append_attribute("Target") = target.c_str();
        xml_->MarkChanged();
    }
    relationships_.push_back({id, type, target, false});
    targetParts_.emplace_back();
    byId_.emplace(id, relationships_.size() - 1);
    return id;
}

std::string Relationships::Serialize() const {
    if (original_)
        return *original_;
    if (!built_)
        return xml_->Serialize();
    // As the part made from "<Relationships xmlns=...></Relationships>" would be written.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    out += "<Relationships xmlns=\"";
    out += kRelationshipsNamespace;
    out += relationships_.empty() ? "\"/>" : "\">";
    if (relationships_.empty())
        return out;
    for (const Relationship& relationship : relationships_)
        AppendRelationshipElement(out, relationship.Id, relationship.Type, relationship.Target);
    out += "</Relationships>";
    return out;
}

bool Relationships::WritesAsNew(const Relationships& other) const {
    const auto same = [](const Relationship& a, const Relationship& b) {
        return a.Id == b.Id && a.Type == b.Type && a.Target == b.Target && a.External == b.External;
    };
    return built_ && other.built_ &&
           std::equal(relationships_.begin(), relationships_.end(), other.relationships_.begin(),
                      other.relationships_.end(), same);
}

void Relationships::Remove(const std::string& id) {
    Remove(std::set<std::string>{id});
}

// The first element of each id goes, and every relationship of that id.
void Relationships::Remove(const std::set<std::string>& ids) {
    if (ids.empty() || !Exists())
        return;
    if (original_)
        Tree();
    std::set<std::string> left = ids;
    for (pugi::xml_node node = xml_ ? xml_->Root().child("Relationship") : pugi::xml_node();
         node && !left.empty();) {
        const pugi::xml_node next = node.next_sibling("Relationship");
        if (left.erase(node.attribute("Id").value()) != 0)
            xml_->Root().remove_child(node);
        node = next;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < relationships_.size(); ++i) {
        if (ids.contains(relationships_[i].Id))
            continue;
        if (kept != i) {
            relationships_[kept] = std::move(relationships_[i]);
            targetParts_[kept] = std::move(targetParts_[i]);
        }
        ++kept;
    }
    relationships_.resize(kept);
    targetParts_.resize(kept);
    Reindex();
    if (xml_)
        xml_->MarkChanged();
}

}  // namespace inkveil::engine
