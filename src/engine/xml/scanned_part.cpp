#include "engine/xml/scanned_part.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "engine/xml/prefixes.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine {
namespace {

// Names as the parser takes them: every byte of a multi-byte UTF-8 character counts as a letter.
constexpr unsigned char kNameStart = 1, kNameChar = 2, kSpace = 4;
constexpr auto kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        classes[c] = (start ? kNameStart : 0) | (inside ? kNameChar : 0) | (space ? kSpace : 0);
    }
    return classes;
}();

bool Is(char c, unsigned char what) {
    return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

// What the parser allocates for a tree, as measured: a node takes 64 bytes, an attribute 40, in
// pages of 32 KiB of which a few bytes are the page's own.
constexpr std::uint64_t kNodeBytes = 64, kAttributeBytes = 40;
constexpr std::uint64_t kPageBytes = 32768, kPageRoom = 32640;

std::uint64_t TreeBytes(std::uint64_t nodes, std::uint64_t attributes) {
    const std::uint64_t bytes = nodes * kNodeBytes + attributes * kAttributeBytes;
    return (bytes / kPageRoom + 2) * kPageBytes;
}

// Whether every "&" of text or a value starts a reference the part may hold (the five entities
// of XML itself or a character reference): another would be an entity a document type defines.
bool OnlyPredefinedReferences(std::string_view text) {
    static constexpr std::string_view kPredefined[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
    for (auto amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        const std::string_view rest = text.substr(amp + 1);
        if (!rest.empty() && rest[0] == '#')
            continue;
        bool known = false;
        for (std::string_view name : kPredefined)
            known = known || rest.substr(0, name.size()) == name;
        if (!known)
            return false;
    }
    return true;
}

// One pass over the part: false at the first thing it does not take as plainly well-formed.
class Tokenizer {
  public:
    Tokenizer(std::string_view bytes, XmlScanVisitor& visitor) : s_(bytes), visitor_(visitor) {
        open_.reserve(64);
    }

    bool Run() {
        if (s_.find('\0') != std::string_view::npos)
            return false;
        at_ = XmlPrologLength(s_);
        if (!Prolog())
            return false;
        if (at_ + 1 >= s_.size() || s_[at_] != '<' || !Is(s_[at_ + 1], kNameStart))
            return false;
        for (;;) {
            // At a "<".
            const char next = at_ + 1 < s_.size() ? s_[at_ + 1] : '\0';
            bool done = false;
            if (next == '/') {
                done = !EndTag();
            } else if (next == '!') {
                done = !Section();
            } else if (next == '?') {
                return false;  // processing instructions inside the root: the tree reads them
            } else {
                done = !StartTag();
            }
            if (done || !visitor_.Usable())
                return false;
            if (open_.empty())
                break;
            const std::size_t lt = s_.find('<', at_);
            if (lt == std::string_view::npos)
                return false;
            if (lt > at_) {
                ++nodes_;
                if (!OnlyPredefinedReferences(s_.substr(at_, lt - at_)))
                    return false;
            }
            at_ = lt;
        }
        for (; at_ < s_.size(); ++at_) {
            if (!Is(s_[at_], kSpace))
                return false;
        }
        return true;
    }

    const Declarations& Declared() const { return declared_; }
    std::uint64_t Nodes() const { return nodes_; }
    std::uint64_t Attributes() const { return attributes_; }

  private:
    // What comes before the root reads as the parser reads it when the root follows.
    bool Prolog() {
        if (at_ == 0)
            return true;
        std::string probe(s_.substr(0, at_));
        probe += "<r/>";
        pugi::xml_document document;
        if (!document.load_buffer(probe.data(), probe.size(), kXmlParseOptions,
                                  pugi::encoding_utf8)) {
            return false;
        }
        for (pugi::xml_node node : document.children()) {
            ++nodes_;
            for ([[maybe_unused]] pugi::xml_attribute attribute : node.attributes())
                ++attributes_;
        }
        return true;
    }

    void Spaces() {
        while (at_ < s_.size() && Is(s_[at_], kSpace))
            ++at_;
    }

    std::string_view Name() {
        const std::size_t start = at_;
        if (at_ >= s_.size() || !Is(s_[at_], kNameStart))
            return {};
        ++at_;
        while (at_ < s_.size() && Is(s_[at_], kNameChar))
            ++at_;
        return s_.substr(start, at_ - start);
    }

    bool StartTag() {
        const std::size_t begin = at_;
        ++at_;
        const std::string_view name = Name();
        if (name.empty())
            return false;
        open_.push_back(name);
        if (open_.size() > kMaxElementDepth)
            return false;
        ++nodes_;
        visitor_.StartElement(name, begin, open_.size());
        for (;;) {
            if (at_ >= s_.size())
                return false;
            if (Is(s_[at_], kSpace)) {
                Spaces();
                if (at_ >= s_.size())
                    return false;
                if (Is(s_[at_], kNameStart)) {
                    if (!Attribute())
                        return false;
                    continue;
                }
            }
            if (s_[at_] == '>') {
                ++at_;
                visitor_.StartTagEnd(at_);
                return true;
            }
            if (s_[at_] == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '>') {
                at_ += 2;
                visitor_.StartTagEnd(at_);
                visitor_.EndElement(at_);
                open_.pop_back();
                return true;
            }
            return false;
        }
    }

    bool Attribute() {
        const std::string_view name = Name();
        Spaces();
        if (at_ >= s_.size() || s_[at_] != '=')
            return false;
        ++at_;
        Spaces();
        if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\''))
            return false;
        const std::size_t end = s_.find(s_[at_], at_ + 1);
        if (end == std::string_view::npos)
            return false;
        const std::string_view value = s_.substr(at_ + 1, end - at_ - 1);
        if (value.find('<') != std::string_view::npos || !OnlyPredefinedReferences(value))
            return false;
        at_ = end + 1;
        ++attributes_;
        if (name == "xmlns" || name.substr(0, 6) == "xmlns:") {
            // Compared as written: a value the parser would change (references, white space it
            // normalizes) is left to the tree.
            if (value.find_first_of("&\t\r\n") != std::string_view::npos)
                return false;
            declared_.emplace_back(name.size() > 5 ? name.substr(6) : std::string_view(), value);
        }
        visitor_.Attribute(name, value);
        return true;
    }

    bool EndTag() {
        at_ += 2;
        const std::string_view name = Name();
        if (name.empty() || open_.empty() || open_.back() != name)
            return false;
        Spaces();
        if (at_ >= s_.size() || s_[at_] != '>')
            return false;
        ++at_;
        open_.pop_back();
        visitor_.EndElement(at_);
        return true;
    }

    // A comment or a CDATA section (inside the root); anything else that starts with "<!" is
    // left to the tree.
    bool Section() {
        std::string_view close;
        std::size_t skip = 0;
        if (s_.compare(at_, 4, "<!--") == 0) {
            close = "-->";
            skip = 4;
        } else if (s_.compare(at_, 9, "<![CDATA[") == 0) {
            close = "]]>";
            skip = 9;
        } else {
            return false;
        }
        const std::size_t end = s_.find(close, at_ + skip);
        if (end == std::string_view::npos)
            return false;
        at_ = end + close.size();
        ++nodes_;
        return true;
    }

    std::string_view s_;
    XmlScanVisitor& visitor_;
    std::size_t at_ = 0;
    std::vector<std::string_view> open_;
    Declarations declared_;
    std::uint64_t nodes_ = 0, attributes_ = 0;
};

class StringWriter : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

std::atomic<bool> scanning{true};
std::atomic<std::uint64_t> scanned{0};

}  // namespace

void EnablePartScanning(bool enabled) {
    scanning = enabled;
}

bool PartScanningEnabled() {
    return scanning;
}

std::uint64_t PartsScanned() {
    return scanned;
}

ScannedXmlPart::~ScannedXmlPart() = default;

std::unique_ptr<ScannedXmlPart> ScannedXmlPart::Scan(const std::string& partName,
                                                     std::string& bytes, XmlScanVisitor& visitor) {
    if (!PartScanningEnabled())
        return nullptr;
    Tokenizer tokenizer(bytes, visitor);
    if (!tokenizer.Run() || !visitor.Usable() || !PrefixesAreOwn(tokenizer.Declared()))
        return nullptr;
    // The tree the part would have made counts against the budget as it would have: a part
    // near the limit is left to the tree, which decides exactly.
    const std::uint64_t tree = TreeBytes(tokenizer.Nodes(), tokenizer.Attributes());
    if (!ReserveParseMemory(tree + tree / 4))
        return nullptr;
    ReleaseParseMemory(tree / 4);

    std::unique_ptr<ScannedXmlPart> part(new ScannedXmlPart());
    part->reserved_ = tree;
    part->where_ = visitor.Wanted();
    std::string& buffer = part->fragmentBuffer_;
    buffer = "<f>";
    for (const ScanFragment& piece : part->where_) {
        const std::string_view text(bytes.data() + piece.Begin, piece.End - piece.Begin);
        if (piece.StartTagOnly && text.substr(text.size() >= 2 ? text.size() - 2 : 0) != "/>") {
            buffer.append(text.substr(0, text.size() - 1));
            buffer += "/>";
        } else {
            buffer.append(text);
        }
    }
    buffer += "</f>";
    const auto result = part->fragmentDocument_.load_buffer_inplace(
        buffer.data(), buffer.size(), kXmlParseOptions, pugi::encoding_utf8);
    std::size_t count = 0;
    if (result) {
        for (pugi::xml_node node : part->fragmentDocument_.document_element().children()) {
            if (node.type() != pugi::node_element) {
                count = SIZE_MAX;
                break;
            }
            part->fragments_.push_back(node);
            ++count;
        }
    }
    if (!result || count != part->where_.size()) {
        ReleaseParseMemory(tree);
        return nullptr;
    }
    part->name_ = partName;
    part->bytes_ = std::move(bytes);
    ++scanned;
    return part;
}

std::string ScannedXmlPart::TakeBytes() {
    return std::move(bytes_);
}

std::size_t ScannedXmlPart::IndexOf(pugi::xml_node fragment) const {
    const auto found = std::find(fragments_.begin(), fragments_.end(), fragment);
    return found == fragments_.end() ? SIZE_MAX
                                     : static_cast<std::size_t>(found - fragments_.begin());
}

void ScannedXmlPart::MarkFragmentChanged(pugi::xml_node fragment) {
    const std::size_t index = IndexOf(fragment);
    if (index == SIZE_MAX || where_[index].StartTagOnly)
        throw std::logic_error("not a fragment of the scanned part");
    if (std::find(changed_.begin(), changed_.end(), index) == changed_.end())
        changed_.push_back(index);
}

bool ScannedXmlPart::FragmentChanged(pugi::xml_node fragment) const {
    const std::size_t index = IndexOf(fragment);
    return index != SIZE_MAX &&
           std::find(changed_.begin(), changed_.end(), index) != changed_.end();
}

void ScannedXmlPart::DeclareNamespace(pugi::xml_node root, const char* prefix, const char* uri) {
    const std::size_t index = IndexOf(root);
    if (index == SIZE_MAX || !where_[index].StartTagOnly)
        throw std::logic_error("not the start tag of the scanned part's root");
    rootFragment_ = index;
    const std::string name = std::string("xmlns:") + prefix;
    if (root.attribute(name.c_str()))
        return;
    root.append_attribute(name.c_str()) = uri;
    added_.emplace_back(prefix, uri);
    std::string escaped;
    for (const char* c = uri; *c != '\0'; ++c) {
        switch (*c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += *c;
        }
    }
    addedDeclarations_ += " " + name + "=\"" + escaped + "\"";
}

std::vector<XmlPatch> ScannedXmlPart::Patches() const {
    std::vector<XmlPatch> patches;
    for (std::size_t index : changed_) {
        XmlPatch patch;
        patch.What = XmlPatch::Kind::ReplaceElement;
        patch.Offset = where_[index].Begin;
        patch.Name = fragments_[index].name();
        StringWriter writer(patch.Bytes);
        fragments_[index].print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        patches.push_back(std::move(patch));
    }
    if (!addedDeclarations_.empty()) {
        XmlPatch patch;
        patch.What = XmlPatch::Kind::AddAttributes;
        patch.Offset = where_[rootFragment_].Begin;
        patch.Name = fragments_[rootFragment_].name();
        patch.Bytes = addedDeclarations_;
        patches.push_back(std::move(patch));
    }
    return patches;
}

}  // namespace inkveil::engine
