// One pass over a part's bytes for ScannedXmlPart: each tag, attribute, reference and section
// in turn, open elements on a stack of names that point into the bytes. It takes only what the
// parser is sure to read the same way, and stops (false) at anything else.
//
// The visitor has, called in document order:
//   void StartElement(std::string_view name, std::size_t begin, std::size_t depth);
//   void Attribute(std::string_view name, std::string_view value);   // as written
//   void StartTagEnd(std::size_t end);  // just past the start tag's ">"
//   void EndElement(std::size_t end);   // just past the element's markup
//   bool Usable() const;                // asked after the root's start tag and at the end
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/prefixes.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine::xml_scan {

// Names as the parser takes them: every byte of a multi-byte UTF-8 character counts as a letter.
inline constexpr unsigned char kNameStart = 1, kNameChar = 2, kSpace = 4, kTextStop = 8,
                               kValueStop = 16;
inline constexpr auto kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        const bool textStop = c == '<' || c == '&';
        const bool valueStop = textStop || c == '"' || c == '\'';
        classes[c] = static_cast<unsigned char>(
            (start ? kNameStart : 0) | (inside ? kNameChar : 0) | (space ? kSpace : 0) |
            (textStop ? kTextStop : 0) | (valueStop ? kValueStop : 0));
    }
    return classes;
}();

inline bool Is(char c, unsigned char what) {
    return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

// Whether the "&" at the start of rest starts a reference the part may hold: one of the five
// entities of XML itself or a character reference (another would be an entity a document type
// defines).
inline bool PredefinedReference(std::string_view rest) {
    static constexpr std::string_view kPredefined[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    if (rest.size() > 1 && rest[1] == '#')
        return true;
    for (std::string_view name : kPredefined) {
        if (rest.substr(0, name.size()) == name)
            return true;
    }
    return false;
}

template <typename Visitor>
class Tokenizer {
  public:
    Tokenizer(std::string_view bytes, Visitor& visitor) : s_(bytes), visitor_(visitor) {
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
        if (!StartTag() || !visitor_.Usable())
            return false;
        while (!open_.empty()) {
            if (!Text())
                return false;
            // At a "<".
            const char next = at_ + 1 < s_.size() ? s_[at_ + 1] : '\0';
            bool taken = false;
            if (next == '/') {
                taken = EndTag();
            } else if (next == '!') {
                taken = Section();
            } else if (next != '?') {  // processing instructions inside the root: the tree's
                taken = StartTag();
            }
            if (!taken)
                return false;
        }
        for (; at_ < s_.size(); ++at_) {
            if (!Is(s_[at_], kSpace))
                return false;
        }
        return visitor_.Usable();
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

    // The text up to the next "<" (a node of its own when there is any): its references must
    // be XML's own.
    bool Text() {
        const std::size_t start = at_;
        for (;;) {
            // Most text between tags is short: a byte at a time, then a search.
            const std::size_t quick = std::min(s_.size(), at_ + 32);
            while (at_ < quick && !Is(s_[at_], kTextStop))
                ++at_;
            if (at_ == quick) {
                const std::size_t lt = s_.find('<', at_);
                if (lt == std::string_view::npos)
                    return false;
                const std::string_view run = s_.substr(at_, lt - at_);
                for (auto amp = run.find('&'); amp != std::string_view::npos;
                     amp = run.find('&', amp + 1)) {
                    if (!PredefinedReference(run.substr(amp, 7)))
                        return false;
                }
                at_ = lt;
                break;
            }
            if (s_[at_] == '<')
                break;
            if (!PredefinedReference(s_.substr(at_, 7)))
                return false;
            ++at_;
        }
        if (at_ > start)
            ++nodes_;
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
        const char quote = s_[at_];
        const std::size_t start = at_ + 1;
        // Up to the closing quote, with no "<" before it and only references the part may
        // hold: one pass, as most values are a few bytes.
        std::size_t end = start;
        for (;; ++end) {
            if (end >= s_.size())
                return false;
            const char c = s_[end];
            if (!Is(c, kValueStop))
                continue;
            if (c == quote)
                break;
            if (c == '<' || (c == '&' && !PredefinedReference(s_.substr(end, 7))))
                return false;
        }
        const std::string_view value = s_.substr(start, end - start);
        at_ = end + 1;
        ++attributes_;
        if (name.size() >= 5 && name.substr(0, 5) == "xmlns" &&
            (name.size() == 5 || name[5] == ':')) {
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
        if (name.empty() || open_.back() != name)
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
    Visitor& visitor_;
    std::size_t at_ = 0;
    std::vector<std::string_view> open_;
    Declarations declared_;
    std::uint64_t nodes_ = 0, attributes_ = 0;
};

}  // namespace inkveil::engine::xml_scan
