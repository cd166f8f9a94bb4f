#include "engine/xml/xml_part.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "watermark/word.h"

namespace inkveil::engine {
namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata |
                                   pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

// The length of everything before the root element's "<".
std::size_t PrologLength(const std::string& bytes) {
    std::size_t at = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (bytes.compare(at, 4, "<!--") == 0) {
            const auto end = bytes.find("-->", at + 4);
            if (end == std::string::npos)
                return bytes.size();
            at = end + 3;
        } else if (bytes.compare(at, 2, "<?") == 0 || bytes.compare(at, 2, "<!") == 0) {
            const auto end = bytes.find('>', at + 2);
            if (end == std::string::npos)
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
bool IsUtf8(const std::string& bytes, const std::string& prolog) {
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
        return false;
    const auto declared = prolog.find("encoding=");
    if (declared == std::string::npos || declared + 10 > prolog.size())
        return true;
    const char quote = prolog[declared + 9];
    const auto end = prolog.find(quote, declared + 10);
    std::string encoding = prolog.substr(declared + 10, end - declared - 10);
    for (char& c : encoding)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return encoding == "utf-8" || encoding == "utf8";
}

// How deep elements nest, the root counting as 1, found up to limit + 1; walked without a stack.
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

XmlPart::XmlPart(std::string partName, std::string bytes)
    : name_(std::move(partName)), buffer_(std::move(bytes)) {
    prolog_ = buffer_.substr(0, PrologLength(buffer_));
    if (!IsUtf8(buffer_, prolog_)) {
        throw word::AutomationError("文档部件 /" + name_ +
                                    " 不是 UTF-8 编码的 XML，内置引擎无法安全处理。");
    }
    const auto result = document_.load_buffer_inplace(buffer_.data(), buffer_.size(), kParseOptions,
                                                      pugi::encoding_utf8);
    if (!result || !document_.document_element()) {
        throw word::AutomationError("文档部件 /" + name_ + " 不是格式正确的 XML（第 " +
                                    std::to_string(result.offset) + " 字节附近：" +
                                    result.description() + "），文档可能已损坏。");
    }
    if (ElementDepth(document_.document_element(), kMaxElementDepth) > kMaxElementDepth) {
        throw word::AutomationError("文档部件 /" + name_ + " 的 XML 元素嵌套超过 " +
                                    std::to_string(kMaxElementDepth) +
                                    " 层，远超正常文档，疑为恶意构造，已拒绝处理。");
    }
}

void XmlPart::DeclareNamespace(const char* prefix, const char* uri) {
    const std::string name = std::string("xmlns:") + prefix;
    pugi::xml_node root = Root();
    if (root.attribute(name.c_str()))
        return;
    root.append_attribute(name.c_str()) = uri;
    changed_ = true;
}

std::string XmlPart::Serialize() const {
    std::string out = prolog_;
    out.reserve(buffer_.size() + 4096);
    StringWriter writer(out);
    bool rootSeen = false;
    for (pugi::xml_node node : document_.children()) {
        if (node == document_.document_element())
            rootSeen = true;
        if (rootSeen)
            node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return out;
}

}  // namespace inkveil::engine
