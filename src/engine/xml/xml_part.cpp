#include "engine/xml/xml_part.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/engine_error.h"

namespace inkveil::engine {
namespace {

constexpr unsigned kParseOptions = kXmlParseOptions;

// The end of a document type declaration starting at "<!DOCTYPE": its internal subset may hold
// declarations, comments and quoted literals with ">" in them.
std::size_t DoctypeEnd(std::string_view bytes, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at + 9; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"' || c == '\'') {
            i = bytes.find(c, i + 1);
        } else if (bytes.compare(i, 4, "<!--") == 0) {
            i = bytes.find("-->", i + 4);
            i = i == std::string_view::npos ? i : i + 2;
        } else if (bytes.compare(i, 2, "<?") == 0) {
            i = bytes.find("?>", i + 2);
            i = i == std::string_view::npos ? i : i + 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
        if (i == std::string_view::npos)
            break;
    }
    return std::string_view::npos;
}

// The length of everything before the root element's "<".
std::size_t PrologLength(std::string_view bytes) {
    std::size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (bytes.compare(at, 4, "<!--") == 0) {
            const auto end = bytes.find("-->", at + 4);
            if (end == std::string_view::npos)
                return bytes.size();
            at = end + 3;
        } else if (bytes.compare(at, 9, "<!DOCTYPE") == 0) {
            const auto end = DoctypeEnd(bytes, at);
            if (end == std::string_view::npos)
                return bytes.size();
            at = end;
        } else if (bytes.compare(at, 2, "<?") == 0) {
            // The declaration or a processing instruction: it ends at "?>", whatever ">" it
            // holds before (the parser reads it so).
            const auto end = bytes.find("?>", at + 2);
            if (end == std::string_view::npos)
                return bytes.size();
            at = end + 2;
        } else if (bytes.compare(at, 2, "<!") == 0) {
            const auto end = bytes.find('>', at + 2);
            if (end == std::string_view::npos)
                return bytes.size();
            at = end + 1;
        } else {
            break;
        }
    }
    return at;
}

// What the engine reads and writes is UTF-8; a part in UTF-16 or with another declared
// encoding would be written back wrongly.
bool IsUtf8(std::string_view bytes, std::string_view prolog) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
        return false;
    const auto declared = prolog.find("encoding=");
    if (declared == std::string_view::npos || declared + 10 > prolog.size())
        return true;
    const char quote = prolog[declared + 9];
    const auto end = prolog.find(quote, declared + 10);
    std::string encoding(prolog.substr(declared + 10, end - declared - 10));
    for (char& c : encoding)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return encoding == "utf-8" || encoding == "utf8";
}

[[noreturn]] void ThrowTooDeep(const std::string& part) {
    throw EngineError("文档部件 /" + part + " 的 XML 元素嵌套超过 " +
                      std::to_string(kMaxElementDepth) +
                      " 层，远超正常文档，疑为恶意构造，已拒绝处理。");
}

}  // namespace

std::size_t XmlPrologLength(std::string_view bytes) {
    return PrologLength(bytes);
}

bool IsUtf8Xml(std::string_view bytes, std::string_view prolog) {
    return IsUtf8(bytes, prolog);
}

// Walked without a stack.
std::size_t ElementDepth(pugi::xml_node root, std::size_t limit) {
    std::size_t depth = 1, deepest = 1;
    pugi::xml_node node = root;
    while (deepest <= limit) {
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            if (node.type() == pugi::node_element)
                deepest = std::max(deepest, depth);
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == root)
            break;
        node = node.next_sibling();
    }
    return deepest;
}

namespace {

// Whether the text after an "&" starts a reference the part may hold: one of the five entities
// of XML itself or a character reference.
bool IsPredefinedReference(std::string_view rest) {
    static constexpr std::string_view kPredefined[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
    if (!rest.empty() && rest[0] == '#')
        return true;
    for (std::string_view name : kPredefined) {
        if (rest.substr(0, name.size()) == name)
            return true;
    }
    return false;
}

// An entity reference other than the five of XML itself and character references: one that a
// document type declaration defines (or leaves undefined). The parser would keep it as text
// and the part would be written back with "&amp;" in its place.
bool UsesDeclaredEntities(const std::string& bytes, std::size_t from) {
    // Comments, CDATA sections and processing instructions hold "&" as it is.
    static constexpr std::string_view kVerbatim[][2] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    const std::string_view text(bytes);
    // Each "&" in turn, and before it the sections that hold it verbatim: every search moves
    // forward only and looks for single characters, so this stays a fraction of the parse.
    std::size_t amp = text.find('&', from);
    std::size_t lt = text.find('<', from);
    while (amp != std::string_view::npos) {
        const std::string_view* close = nullptr;
        std::size_t opened = 0;  // where the section's content starts
        for (; lt < amp; lt = text.find('<', lt + 1)) {
            if (lt + 1 < text.size() && (text[lt + 1] == '!' || text[lt + 1] == '?')) {
                for (const auto& [open, end] : kVerbatim) {
                    if (text.compare(lt, open.size(), open) == 0) {
                        close = &end;
                        opened = lt + open.size();
                        break;
                    }
                }
                if (close != nullptr)
                    break;
            }
        }
        if (close != nullptr) {
            const std::size_t end = text.find(*close, opened);
            if (end == std::string_view::npos)
                return false;
            if (amp < end)
                amp = text.find('&', end);
            lt = text.find('<', end);
            continue;
        }
        if (!IsPredefinedReference(text.substr(amp + 1, 5)))
            return true;
        amp = text.find('&', amp + 1);
    }
    return false;
}

// Where the root element's end tag starts, when nothing but white space follows it (as in
// every part a word processor writes): the bytes end in "</name>", which only the end tag
// of the root can be in a well-formed part (comments and processing instructions end
// otherwise, an empty root in "/>").
std::size_t RootEndTag(std::string_view bytes) {
    std::size_t at = bytes.size();
    const auto space = [&](std::size_t i) {
        return bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n';
    };
    while (at > 0 && space(at - 1))
        --at;
    if (at == 0 || bytes[at - 1] != '>')
        return std::string_view::npos;
    --at;
    while (at > 0 && space(at - 1))
        --at;
    const std::size_t nameEnd = at;
    while (at > 0 && bytes[at - 1] != '/' && bytes[at - 1] != '<' && bytes[at - 1] != '>' &&
           !space(at - 1)) {
        --at;
    }
    if (at < 2 || at == nameEnd || bytes[at - 1] != '/' || bytes[at - 2] != '<')
        return std::string_view::npos;
    return at - 2;
}

std::size_t Occurrences(const std::string& bytes, std::string_view what, std::size_t from) {
    std::size_t count = 0;
    for (auto at = bytes.find(what, from); at != std::string::npos;
         at = bytes.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// What went wrong, in words for the user.
std::string ParseFault(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory:
            return "内存不足";
        case pugi::status_unrecognized_tag:
        case pugi::status_bad_start_element:
        case pugi::status_bad_end_element:
            return "标记写法错误";
        case pugi::status_bad_pi:
        case pugi::status_bad_comment:
        case pugi::status_bad_cdata:
        case pugi::status_bad_doctype:
            return "处理指令、注释、CDATA 段或文档类型声明写法错误";
        case pugi::status_bad_pcdata:
            return "文本内容写法错误";
        case pugi::status_bad_attribute:
            return "属性写法错误";
        case pugi::status_end_element_mismatch:
            return "结束标记与开始标记不配对";
        case pugi::status_no_document_element:
            return "没有根元素";
        default:
            return "内容不是 XML";
    }
}

thread_local ParseBudget* currentBudget = nullptr;

}  // namespace

// pugixml allocates through one pair of functions for the whole process; these count what is
// allocated under a budget and otherwise do what pugixml's own do (malloc and free), so memory
// allocated before they were installed is freed the same way.
struct ParseAccounting {
    static void* Allocate(std::size_t size) {
        if (ParseBudget* budget = currentBudget) {
            if (size > budget->limit_ - std::min(budget->used_, budget->limit_)) {
                budget->exceeded_ = true;
                return nullptr;
            }
            budget->used_ += size;
        }
        return std::malloc(size);
    }
    static void Deallocate(void* memory) { std::free(memory); }
    static bool Install() {
        pugi::set_memory_management_functions(Allocate, Deallocate);
        return true;
    }
    static bool Exceeded() { return currentBudget != nullptr && currentBudget->exceeded_; }
    static bool Reserve(std::uint64_t bytes) {
        ParseBudget* budget = currentBudget;
        if (budget == nullptr)
            return true;
        if (bytes > budget->limit_ - std::min(budget->used_, budget->limit_))
            return false;
        budget->used_ += bytes;
        return true;
    }
    static void Release(std::uint64_t bytes) {
        if (ParseBudget* budget = currentBudget)
            budget->used_ -= std::min(bytes, budget->used_);
    }
    static std::uint64_t Used() { return currentBudget != nullptr ? currentBudget->used_ : 0; }
};

namespace {

// Installed while the program starts, before any thread could be allocating through pugixml.
[[maybe_unused]] const bool kAccountingInstalled = ParseAccounting::Install();

}  // namespace

bool ReserveParseMemory(std::uint64_t bytes) {
    return ParseAccounting::Reserve(bytes);
}

void ReleaseParseMemory(std::uint64_t bytes) {
    ParseAccounting::Release(bytes);
}

ParseBudgetScope::ParseBudgetScope(ParseBudget& budget) : previous_(currentBudget) {
    currentBudget = &budget;
}

ParseBudgetScope::~ParseBudgetScope() {
    currentBudget = previous_;
}

namespace {

class StringWriter : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

}  // namespace

void PrintRaw(pugi::xml_node node, std::string& out) {
    StringWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

XmlPart::XmlPart(std::string partName, std::string bytes, bool keepOriginal)
    : name_(std::move(partName)), buffer_(std::move(bytes)) {
    const std::uint64_t usedBefore = ParseAccounting::Used();
    prolog_ = buffer_.substr(0, PrologLength(buffer_));
    if (!IsUtf8(buffer_, prolog_)) {
        throw EngineError("文档部件 /" + name_ + " 不是 UTF-8 编码的 XML，内置引擎无法安全处理。");
    }
    if (UsesDeclaredEntities(buffer_, prolog_.size())) {
        throw EngineError("文档部件 /" + name_ +
                          " 引用了文档类型定义（DOCTYPE）中的实体，内置引擎无法安全处理。");
    }
    rootEndTag_ = RootEndTag(buffer_);
    const std::size_t declarations = Occurrences(buffer_, "xmlns", prolog_.size());
    if (keepOriginal && buffer_.size() <= kKeptOriginalBytes)
        original_ = buffer_;
    const auto result = document_.load_buffer_inplace(buffer_.data(), buffer_.size(), kParseOptions,
                                                      pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory && ParseAccounting::Exceeded()) {
        throw EngineError("解析文档部件 /" + name_ + " 所需的内存超过了每个文档 " +
                          std::to_string(currentBudget->Limit() >> 20) +
                          " MiB 的上限（XML 过于庞大或结构异常），已拒绝处理。");
    }
    if (!result || !document_.document_element()) {
        const auto status = result ? pugi::status_no_document_element : result.status;
        throw EngineError("文档部件 /" + name_ + " 不是格式正确的 XML（第 " +
                          std::to_string(result.offset) + " 字节附近" + ParseFault(status) +
                          "），文档可能已损坏。");
    }
    // Each element that holds another takes at least seven bytes ("<a>" and "</a>"), the
    // innermost four ("<a/>"): a part shorter than that many levels need not be walked.
    if (buffer_.size() >= 7 * kMaxElementDepth + 4 &&
        ElementDepth(document_.document_element(), kMaxElementDepth) > kMaxElementDepth) {
        ThrowTooDeep(name_);
    }
    // Declarations are mostly on the root element (Word adds a few on each picture's
    // elements): the whole tree is read for them only when there are others.
    std::size_t onRoot = 0;
    for (pugi::xml_attribute attribute = Root().first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        onRoot += BeginsWithXmlns(attribute.name()) ? 1 : 0;
    }
    prefixes_.Normalize(document_, name_, declarations > onRoot);
    parseMemory_ = ParseAccounting::Used() - usedBefore;
}

void XmlPart::DeclareNamespace(const char* prefix, const char* uri) {
    const std::string name = std::string("xmlns:") + prefix;
    pugi::xml_node root = Root();
    if (root.attribute(name.c_str()))
        return;
    root.append_attribute(name.c_str()) = uri;
    // The engine's prefix is the part's own unless the part was renamed.
    if (prefixes_.Renamed() || root.offset_debug() <= 0) {
        changed_ = true;
        return;
    }
    addedDeclarations_ += " " + name + "=\"";
    AppendEscapedAttribute(addedDeclarations_, uri);
    addedDeclarations_ += '"';
}

bool XmlPart::WriteAsMarkup(pugi::xml_node element, std::string markup, std::size_t depth) {
    if (prefixes_.Renamed())
        return false;
    if (element.type() != pugi::node_element || element.first_attribute() || element.first_child())
        throw std::logic_error("written as markup: an element with attributes or children");
    markup_.push_back({element, std::move(markup), depth});
    return true;
}

void XmlPart::Print(pugi::xml_node node, std::string& out,
                    std::vector<XmlPatch::Checked>* checked) const {
    const auto printed = [&](pugi::xml_node at) { PrintRaw(at, out); };
    const auto written = [&](pugi::xml_node at) -> const WrittenMarkup* {
        for (const WrittenMarkup& markup : markup_) {
            if (markup.Element == at)
                return &markup;
        }
        return nullptr;
    };
    // As the printer names what has no name.
    const auto name = [](const char* given) { return *given != 0 ? given : ":anonymous"; };
    // Elements and text are written here as the printer writes them (raw: no white space added,
    // attributes in double quotes), which costs a fraction of a call of the printer for each of
    // the few nodes of a header's changed content; comments, processing instructions and
    // sections by the printer. Iterative, so that depth costs no stack.
    std::vector<pugi::xml_node> open;  // the elements whose end tags are still to come
    open.reserve(32);
    pugi::xml_node at = node;
    while (true) {
        if (at) {
            const pugi::xml_node_type type = at.type();
            if (type == pugi::node_element) {
                if (const WrittenMarkup* markup = written(at)) {
                    if (checked != nullptr)
                        checked->push_back({out.size(), markup->Markup.size(), markup->Depth});
                    out += markup->Markup;
                } else {
                    out += '<';
                    out += name(at.name());
                    // (first_attribute and next_attribute cost a tenth of attributes().)
                    for (pugi::xml_attribute attribute = at.first_attribute(); attribute;
                         attribute = attribute.next_attribute()) {
                        out += ' ';
                        out += name(attribute.name());
                        out += "=\"";
                        AppendEscapedAttribute(out, attribute.value());
                        out += '"';
                    }
                    if (const pugi::xml_node child = at.first_child()) {
                        out += '>';
                        open.push_back(at);
                        at = child;
                        continue;
                    }
                    out += "/>";
                }
            } else if (type == pugi::node_pcdata) {
                AppendEscapedText(out, at.value());
            } else {
                printed(at);
            }
            if (at == node)
                return;
            at = at.next_sibling();
            continue;
        }
        // The last child of the innermost open element was written.
        const pugi::xml_node element = open.back();
        open.pop_back();
        out += "</";
        out += name(element.name());
        out += '>';
        if (element == node)
            return;
        at = element.next_sibling();
    }
}

void XmlPart::MarkElementChanged(pugi::xml_node element) {
    // Its original markup is found by where its name was read; a renamed part writes other
    // prefixes than the tree holds, a new element has no original markup.
    if (changed_ || prefixes_.Renamed() || element.type() != pugi::node_element ||
        element.offset_debug() <= 0 || element == Root()) {
        changed_ = true;
        return;
    }
    if (std::find(changedElements_.begin(), changedElements_.end(), element) ==
        changedElements_.end()) {
        changedElements_.push_back(element);
    }
}

void XmlPart::MarkContentChanged(pugi::xml_node node) {
    const pugi::xml_node root = Root();
    if (changed_ || prefixes_.Renamed() || root.offset_debug() <= 0) {
        changed_ = true;
        return;
    }
    pugi::xml_node child = node;
    while (child && child != root && child.parent() != root)
        child = child.parent();
    if (!child) {
        changed_ = true;  // not in the part
        return;
    }
    if (!contentChanged_) {
        // The root's children as they were read, before the first change among them.
        contentChanged_ = true;
        for (pugi::xml_node original : root.children()) {
            const std::ptrdiff_t offset = original.offset_debug();
            if (original.type() != pugi::node_element)
                continue;
            if (offset <= 0 || (!children_.empty() && offset <= children_.back())) {
                changed_ = true;  // changed already
                return;
            }
            children_.push_back(offset);
        }
        childChanged_.assign(children_.size(), false);
    }
    if (child == root)
        return;
    // The child the node is in, or one taken out of it since: what it was read in changes. A
    // child added since is written anew in any case.
    const std::ptrdiff_t offset = child.offset_debug();
    if (offset <= 0)
        return;
    const auto after = std::upper_bound(children_.begin(), children_.end(), offset);
    if (after != children_.begin())
        childChanged_[static_cast<std::size_t>(after - children_.begin() - 1)] = true;
}

// The root's content is its original bytes where its children did not change. Between two
// of those (or the root's tags), when anything there changed, was added or went, the content
// is written anew from the tree: the nodes that stand there now, in place of the original
// bytes.
std::optional<std::vector<XmlPatch>> XmlPart::ContentPatches() const {
    std::vector<XmlPatch> patches;
    const pugi::xml_node root = Root();
    pugi::xml_node before;  // the unchanged child the content follows; none: the start tag
    std::size_t beforeIndex = SIZE_MAX;  // its index among the children as read
    std::ptrdiff_t from = root.offset_debug();
    std::vector<pugi::xml_node> between;
    const auto close = [&](pugi::xml_node after, std::size_t afterIndex) {
        const std::ptrdiff_t to = after ? after.offset_debug() : PTRDIFF_MAX;
        // A child read there is gone or changed, or a node stands there that did not.
        const std::size_t firstBetween = beforeIndex == SIZE_MAX ? 0 : beforeIndex + 1;
        bool rewrite = afterIndex > firstBetween;
        rewrite = rewrite || std::any_of(between.begin(), between.end(), [&](pugi::xml_node node) {
                      const std::ptrdiff_t offset = node.offset_debug();
                      return offset <= from || offset >= to;
                  });
        if (rewrite) {
            XmlPatch patch;
            patch.What = XmlPatch::Kind::ReplaceContent;
            const pugi::xml_node start = before ? before : root;
            patch.Offset = static_cast<std::size_t>(start.offset_debug()) - 1;
            patch.Name = start.name();
            patch.AfterStartTag = !before;
            patch.EndOffset =
                after ? static_cast<std::size_t>(after.offset_debug()) - 1 : rootEndTag_;
            patch.EndName = after ? after.name() : root.name();
            patch.BeforeEndTag = !after;
            std::size_t size = 0;
            for (const WrittenMarkup& written : markup_)
                size += written.Markup.size();
            patch.Bytes.reserve(size + 1024);
            for (pugi::xml_node node : between)
                Print(node, patch.Bytes, &patch.CheckedMarkup);
            patches.push_back(std::move(patch));
        }
        between.clear();
        before = after;
        beforeIndex = afterIndex;
        from = to;
    };
    if (rootEndTag_ == std::string::npos)
        return std::nullopt;
    for (pugi::xml_node child : root.children()) {
        // An unchanged child the root held as it was read, in the order it was read in.
        const std::ptrdiff_t offset = child.offset_debug();
        const auto found = std::lower_bound(children_.begin(), children_.end(), offset);
        const auto index = static_cast<std::size_t>(found - children_.begin());
        if (child.type() != pugi::node_element || found == children_.end() || *found != offset ||
            childChanged_[index]) {
            between.push_back(child);
            continue;
        }
        if (beforeIndex != SIZE_MAX && index <= beforeIndex)
            return std::nullopt;
        close(child, index);
    }
    close(pugi::xml_node(), children_.size());
    return patches;
}

std::optional<std::vector<XmlPatch>> XmlPart::Patches() const {
    std::vector<XmlPatch> patches;
    // Parsing in place ends names with a zero byte and leaves the "<" before them.
    const auto readAt = [&](std::size_t offset, const std::string& name) {
        return offset < buffer_.size() && buffer_[offset] == '<' &&
               buffer_.compare(offset + 1, name.size(), name) == 0;
    };
    // An element inside another changed one is written with it.
    const auto inChanged = [&](pugi::xml_node element) {
        for (pugi::xml_node up = element.parent(); up; up = up.parent()) {
            if (std::find(changedElements_.begin(), changedElements_.end(), up) !=
                changedElements_.end()) {
                return true;
            }
        }
        return false;
    };
    if (contentChanged_) {
        // Both kinds of marks are not combined: the part is written whole.
        if (!changedElements_.empty())
            return std::nullopt;
        auto content = ContentPatches();
        if (!content)
            return std::nullopt;
        // Their places are checked in the original bytes (see LocatePatches); here only that
        // the names are where the tree says (parsing may have overwritten a "<" after text).
        const auto named = [&](std::size_t offset, const std::string& name) {
            return buffer_.compare(offset, name.size(), name) == 0;
        };
        for (XmlPatch& patch : *content) {
            if (!named(patch.Offset + 1, patch.Name) ||
                !named(patch.EndOffset + (patch.BeforeEndTag ? 2 : 1), patch.EndName)) {
                return std::nullopt;
            }
        }
        patches = std::move(*content);
    }
    for (pugi::xml_node element : changedElements_) {
        if (inChanged(element))
            continue;
        XmlPatch patch;
        patch.What = XmlPatch::Kind::ReplaceElement;
        patch.Offset = static_cast<std::size_t>(element.offset_debug()) - 1;
        patch.Name = element.name();
        if (!readAt(patch.Offset, patch.Name))
            return std::nullopt;
        Print(element, patch.Bytes);
        patches.push_back(std::move(patch));
    }
    if (!addedDeclarations_.empty()) {
        XmlPatch patch;
        patch.What = XmlPatch::Kind::AddAttributes;
        patch.Offset = static_cast<std::size_t>(Root().offset_debug()) - 1;
        patch.Name = Root().name();
        patch.Bytes = addedDeclarations_;
        if (!readAt(patch.Offset, patch.Name))
            return std::nullopt;
        patches.push_back(std::move(patch));
    }
    return patches;
}

std::string XmlPart::ReleaseBuffer() {
    document_.reset();
    original_.reset();
    changedElements_.clear();
    return std::move(buffer_);
}

std::string XmlPart::Serialize() const {
    std::string out = prolog_;
    out.reserve(buffer_.size() + 4096);
    const auto print = [&](const pugi::xml_document& document) {
        bool rootSeen = false;
        for (pugi::xml_node node : document.children()) {
            if (node == document.document_element())
                rootSeen = true;
            if (rootSeen)
                Print(node, out);
        }
    };
    if (!prefixes_.Renamed()) {
        print(document_);
        return out;
    }
    pugi::xml_document own;
    own.reset(document_);
    prefixes_.Restore(own);
    print(own);
    return out;
}

namespace {

// Names as the parser takes them: every byte of a multi-byte UTF-8 character counts as a letter.
constexpr unsigned char kNameStart = 1, kNameChar = 2;
constexpr auto kNameClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        classes[c] = (start ? kNameStart : 0) | (inside ? kNameChar : 0);
    }
    return classes;
}();

bool IsNameStart(char c) {
    return kNameClasses[static_cast<unsigned char>(c)] & kNameStart;
}

bool IsNameChar(char c) {
    return kNameClasses[static_cast<unsigned char>(c)] & kNameChar;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One pass over written bytes: each tag, attribute, reference and section in turn, open
// elements on a stack of names that point into the bytes.
class WrittenXmlCheck {
  public:
    WrittenXmlCheck(const std::string& partName, std::string_view bytes,
                    const std::vector<XmlPatch::Checked>& checked)
        : name_(partName), bytes_(bytes), checked_(checked) {
        open_.reserve(64);
        declared_.reserve(32);
    }

    void Run() {
        at_ = PrologLength(bytes_);
        bool rootSeen = false;
        Markup(rootSeen);
        if (!rootSeen)
            Fail(pugi::status_no_document_element);
        if (!open_.empty())
            Fail(pugi::status_end_element_mismatch);
        CheckPrefixBindings(declared_, name_);
    }

    // The bytes as an element's content: text, elements, comments, sections. Gives whether
    // they declare no namespace.
    bool RunContent() {
        outer_ = 1;  // the root's
        bool rootSeen = true;
        Markup(rootSeen);
        if (!open_.empty())
            Fail(pugi::status_end_element_mismatch);
        return declared_.empty();
    }

  private:
    void Markup(bool& rootSeen) {
        const bool content = rootSeen;
        auto checked = checked_.begin();
        while (at_ < bytes_.size()) {
            if (checked != checked_.end() && at_ >= checked->Offset) {
                if (at_ != checked->Offset || checked->Offset + checked->Size > bytes_.size())
                    throw std::logic_error("checked markup not where a token starts");
                if (outer_ + open_.size() + checked->Depth > kMaxElementDepth)
                    TooDeep();
                at_ += checked->Size;
                ++checked;
                continue;
            }
            if (bytes_[at_] != '<') {
                const std::size_t lt = std::min(bytes_.find('<', at_), bytes_.size());
                References(at_, lt);
                at_ = lt;
                continue;
            }
            const char next = at_ + 1 < bytes_.size() ? bytes_[at_ + 1] : '\0';
            if (next == '/') {
                EndTag();
            } else if (next == '!' && Starts("<!--")) {
                Skip(4, "-->", pugi::status_bad_comment);
            } else if (next == '!' && (content || !open_.empty()) && Starts("<![CDATA[")) {
                Skip(9, "]]>", pugi::status_bad_cdata);
            } else if (next == '?') {
                Skip(2, "?>", pugi::status_bad_pi);
            } else if (!rootSeen && !IsNameStart(next)) {
                Fail(pugi::status_no_document_element);
            } else {
                StartTag();
                rootSeen = true;
            }
        }
    }

    [[noreturn]] void Fail(pugi::xml_parse_status status) const {
        throw EngineError("文档部件 /" + name_ + " 不是格式正确的 XML（第 " + std::to_string(at_) +
                          " 字节附近" + ParseFault(status) + "），文档可能已损坏。");
    }

    [[noreturn]] void TooDeep() const { ThrowTooDeep(name_); }

    bool Starts(std::string_view what) const { return bytes_.substr(at_, what.size()) == what; }

    // Past a section that opens with open bytes and ends with close.
    void Skip(std::size_t open, std::string_view close, pugi::xml_parse_status fault) {
        const std::size_t end = bytes_.find(close, at_ + open);
        if (end == std::string_view::npos)
            Fail(fault);
        at_ = end + close.size();
    }

    void Spaces() {
        const std::size_t size = bytes_.size();
        std::size_t at = at_;
        while (at < size && IsSpace(bytes_[at]))
            ++at;
        at_ = at;
    }

    std::string_view Name(pugi::xml_parse_status fault) {
        const char* const start = bytes_.data() + at_;
        const char* const end = bytes_.data() + bytes_.size();
        if (start == end || !IsNameStart(*start))
            Fail(fault);
        const char* at = start + 1;
        while (at != end && IsNameChar(*at))
            ++at;
        at_ = static_cast<std::size_t>(at - bytes_.data());
        return {start, static_cast<std::size_t>(at - start)};
    }

    // The references of text or an attribute's value from..to: as the constructor refuses
    // entities a document type would define.
    void References(std::size_t from, std::size_t to) const {
        const std::string_view range = bytes_.substr(from, to - from);
        for (std::size_t amp = range.find('&'); amp != std::string_view::npos;
             amp = range.find('&', amp + 1)) {
            if (!IsPredefinedReference(range.substr(amp + 1, 5))) {
                throw EngineError("文档部件 /" + name_ +
                                  " 引用了文档类型定义（DOCTYPE）中的实体，内置引擎无法安全处理。");
            }
        }
    }

    void StartTag() {
        ++at_;
        open_.push_back(Name(pugi::status_bad_start_element));
        if (outer_ + open_.size() > kMaxElementDepth)
            TooDeep();
        for (;;) {
            const std::size_t before = at_;
            Spaces();
            if (at_ >= bytes_.size())
                Fail(pugi::status_bad_start_element);
            if (bytes_[at_] == '>') {
                ++at_;
                return;
            }
            if (bytes_[at_] == '/') {
                if (at_ + 1 >= bytes_.size() || bytes_[at_ + 1] != '>')
                    Fail(pugi::status_bad_start_element);
                at_ += 2;
                open_.pop_back();
                return;
            }
            // Attributes stand apart from the name and from each other.
            if (at_ == before)
                Fail(pugi::status_bad_attribute);
            Attribute();
        }
    }

    void Attribute() {
        const std::string_view name = Name(pugi::status_bad_attribute);
        Spaces();
        if (at_ >= bytes_.size() || bytes_[at_] != '=')
            Fail(pugi::status_bad_attribute);
        ++at_;
        Spaces();
        if (at_ >= bytes_.size() || (bytes_[at_] != '"' && bytes_[at_] != '\''))
            Fail(pugi::status_bad_attribute);
        const std::size_t end = bytes_.find(bytes_[at_], at_ + 1);
        if (end == std::string_view::npos)
            Fail(pugi::status_bad_attribute);
        const std::string_view value = bytes_.substr(at_ + 1, end - at_ - 1);
        References(at_ + 1, end);
        at_ = end + 1;
        if (name == "xmlns") {
            declared_.emplace_back(std::string_view(), value);
        } else if (name.substr(0, 6) == "xmlns:") {
            declared_.emplace_back(name.substr(6), value);
        }
    }

    void EndTag() {
        at_ += 2;
        const std::string_view name = Name(pugi::status_bad_end_element);
        Spaces();
        if (at_ >= bytes_.size() || bytes_[at_] != '>')
            Fail(pugi::status_bad_end_element);
        if (open_.empty() || open_.back() != name)
            Fail(pugi::status_end_element_mismatch);
        open_.pop_back();
        ++at_;
    }

    const std::string& name_;
    std::string_view bytes_;
    const std::vector<XmlPatch::Checked>& checked_;  // by offset
    std::size_t outer_ = 0;                          // the elements the bytes are inside of
    std::size_t at_ = 0;
    std::vector<std::string_view> open_;
    Declarations declared_;  // as written
};

}  // namespace

// A part written anew must read back before it replaces the original, and parsing it again
// into a tree (and renaming its prefixes) cost as much as reading it did. The printer builds
// each tag from the tree itself, so what it could get wrong is structure, not characters:
// names the engine set that are not names, tags that do not pair, a section left open,
// entities, nesting, and namespace bindings the prefixes' renaming back made inconsistent.
// These are what the constructor refuses, and what this pass checks, without building a tree
// (the prolog is the original's bytes, read before). Values are compared as written: the
// printer escapes the same value the same way, and none of the engine's namespaces holds a
// character it escapes. The parser accepts more than XML does (any byte of a multi-byte
// character in a name, unchecked characters in text), and so does this pass: it refuses
// nothing that the constructor would read.
void CheckWrittenXml(const std::string& partName, std::string_view bytes) {
    static const std::vector<XmlPatch::Checked> kNone;
    WrittenXmlCheck(partName, bytes, kNone).Run();
}

// Content written into a part's original bytes, where what the part holds around it was read
// and checked already: a declaration in it would have to be checked against every one of
// the part's, so content that declares one is written as part of the whole part instead. The
// content is the root's: its elements nest one deeper in the part than in the bytes.
bool CheckWrittenContent(const std::string& partName, std::string_view bytes,
                         const std::vector<XmlPatch::Checked>& checked) {
    return WrittenXmlCheck(partName, bytes, checked).RunContent();
}

namespace {

// What the printer writes as a reference, in an attribute's value and in text: "&", "<", '"'
// (attributes) or ">" (text), and control characters (in text but tabs and line ends).
constexpr unsigned char kEscapedInAttribute = 1, kEscapedInText = 2;
constexpr auto kEscaped = [] {
    std::array<unsigned char, 256> escaped{};
    for (int c = 0; c < 32; ++c) {
        escaped[c] = kEscapedInAttribute;
        if (c != '\t' && c != '\n' && c != '\r')
            escaped[c] |= kEscapedInText;
    }
    escaped['&'] = escaped['<'] = kEscapedInAttribute | kEscapedInText;
    escaped['"'] = kEscapedInAttribute;
    escaped['>'] = kEscapedInText;
    return escaped;
}();

void AppendEscaped(std::string& out, std::string_view value, unsigned char what) {
    std::size_t from = 0;
    const auto escape = [&](std::size_t at) {
        const auto code = static_cast<unsigned char>(value[at]);
        out.append(value.data() + from, at - from);
        from = at + 1;
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += "&#";
                out += static_cast<char>('0' + code / 10);
                out += static_cast<char>('0' + code % 10);
                out += ';';
        }
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: those to escape found all at once, as kEscaped has them.
    const __m128i lastControl = _mm_set1_epi8(31);
    const __m128i ampersand = _mm_set1_epi8('&'), less = _mm_set1_epi8('<');
    const __m128i third = _mm_set1_epi8(what == kEscapedInAttribute ? '"' : '>');
    const bool inText = what == kEscapedInText;
    for (; at + 16 <= value.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + at));
        __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lastControl), lastControl);
        if (inText) {
            const __m128i kept =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
            control = _mm_andnot_si128(kept, control);
        }
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, less)),
            _mm_cmpeq_epi8(bytes, third));
        for (auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, special)));
             found != 0; found &= found - 1) {
            escape(at + static_cast<std::size_t>(std::countr_zero(found)));
        }
    }
#endif
    for (; at < value.size(); ++at) {
        if ((kEscaped[static_cast<unsigned char>(value[at])] & what) != 0)
            escape(at);
    }
    out.append(value.data() + from, value.size() - from);
}

}  // namespace

void AppendEscapedAttribute(std::string& out, std::string_view value) {
    AppendEscaped(out, value, kEscapedInAttribute);
}

void AppendEscapedText(std::string& out, std::string_view value) {
    AppendEscaped(out, value, kEscapedInText);
}

}  // namespace inkveil::engine
