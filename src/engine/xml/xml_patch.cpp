/*
 * Splices new markup into an XML part's bytes by scanning for where it goes, so bytes outside the
 * patches keep their content. LocatePatches turns each patch's offsets, which count from base
 * bytes before text, into ranges of text in ascending order without overlap; ApplyPatches relies
 * on that order and on text being unchanged in between. The scanners check that the expected tag
 * stands at an offset, and a mismatch gives an empty optional before a byte is written.
 * PatchParses stands apart: it runs pugixml over one patch's own markup.
 */
#include "engine/xml/xml_patch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <pugixml.hpp>
#include <tuple>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace inkveil::engine {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the first quote, "<" or ">" at or after from is in text (npos: none).
std::size_t NextInTag(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a start tag is mostly names and values without those.
    const __m128i quote = _mm_set1_epi8('"'), apostrophe = _mm_set1_epi8('\'');
    const __m128i less = _mm_set1_epi8('<'), greater = _mm_set1_epi8('>');
    // Runs only while sixteen whole bytes remain, so the load never reads past text; the loop
    // below takes the rest. The load is the unaligned one because a scan starts at any byte.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, apostrophe)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)));
        // Bit k of the mask stands for byte i + k, so the lowest set bit is the first match: a
        // mask of binary 101000 gives i + 3.
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'' || c == '<' || c == '>')
            return i;
    }
    return std::string_view::npos;
}

// Past the start tag whose "<" is at at: the position after its ">", with selfClosing set for
// "/>"; close is the position of that ">" or of the "/" before it. Quoted values may hold ">".
std::optional<std::size_t> PastStartTag(std::string_view text, std::size_t at, bool& selfClosing,
                                        std::size_t* close = nullptr) {
    for (std::size_t i = NextInTag(text, at + 1); i != std::string_view::npos;
         i = NextInTag(text, i + 1)) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            // Jumps to the matching quote, so markup characters and the other kind of quote inside
            // a value are passed over. In <a b="x>y"> the quote at 5 leads to the one at 9, and
            // the tag ends at the ">" at 10, giving 11.
            i = text.find(c, i + 1);
            if (i == std::string_view::npos)
                return std::nullopt;
        } else if (c == '>') {
            // i is at least at + 1, so there is a byte before it. After a quoted value that byte
            // is the quote, so a value ending in "/" does not make the tag self-closing.
            selfClosing = text[i - 1] == '/';
            if (close != nullptr)
                *close = selfClosing ? i - 1 : i;
            return i + 1;
        } else {
            return std::nullopt;  // a "<"
        }
    }
    return std::nullopt;
}

// Whether the bytes at start open a start tag of that name.
bool OpensElement(std::string_view text, std::size_t start, std::string_view name) {
    if (start >= text.size() || text[start] != '<' || name.empty() ||
        text.substr(start + 1, name.size()) != name) {
        return false;
    }
    // The byte after the name must end it, or "w:p" would also match "<w:pPr>". A tag cut off
    // right after its name is refused as well.
    const std::size_t after = start + 1 + name.size();
    return after < text.size() &&
           (IsSpace(text[after]) || text[after] == '>' || text[after] == '/');
}

// Where the content a ReplaceContent patch replaces begins and ends in text.
std::optional<std::pair<std::size_t, std::size_t>> ContentRange(std::string_view text,
                                                                std::size_t base,
                                                                const XmlPatch& patch) {
    // Offset has been checked against base by LocatePatches; EndOffset is checked here, since the
    // unsigned subtraction below would wrap.
    if (patch.EndOffset < base)
        return std::nullopt;
    const std::size_t start = patch.Offset - base, endAt = patch.EndOffset - base;
    std::optional<std::size_t> begin;
    if (patch.AfterStartTag) {
        bool selfClosing = false;
        if (OpensElement(text, start, patch.Name))
            begin = PastStartTag(text, start, selfClosing);
        if (selfClosing)
            return std::nullopt;  // no content to replace
    } else {
        // The content starts after the whole element at Offset, which itself stays. With base 0 in
        // <r><a/><b/></r>, Offset 3 naming a and EndOffset 11 before the end tag of r give the
        // range 7 to 11, so <b/> is replaced.
        begin = ElementEnd(text, start, patch.Name);
    }
    if (!begin)
        return std::nullopt;
    if (patch.BeforeEndTag) {
        const std::size_t after = endAt + 2 + patch.EndName.size();
        if (text.compare(endAt, 2, "</") != 0 ||
            text.compare(endAt + 2, patch.EndName.size(), patch.EndName) != 0 ||
            after >= text.size() || (text[after] != '>' && !IsSpace(text[after]))) {
            return std::nullopt;
        }
    } else if (!OpensElement(text, endAt, patch.EndName)) {
        return std::nullopt;
    }
    // Equal positions are fine: nothing is removed and the patch's bytes are inserted there.
    if (*begin > endAt)
        return std::nullopt;
    return std::pair{*begin, endAt};
}

}  // namespace

// Added attributes are tried inside an empty element of the patch's name, so Bytes needs its
// leading space: without it the attribute would run into the name. Requiring a single top-level
// node of that name also refuses Bytes that close the tag early, such as "/><x", which would leave
// a second element.
bool PatchParses(const XmlPatch& patch) {
    const std::string text = patch.What == XmlPatch::Kind::AddAttributes
                                 ? "<" + patch.Name + patch.Bytes + "/>"
                                 : patch.Bytes;
    pugi::xml_document document;
    const auto result = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    return result && document.first_child() == document.document_element() &&
           !document.document_element().next_sibling() &&
           std::strcmp(document.document_element().name(), patch.Name.c_str()) == 0;
}

// Gives the place where further attributes can be inserted: before the ">" or, in a self-closing
// tag, before its "/". For both <p> and <p/> that is 2.
std::optional<std::size_t> StartTagClose(std::string_view text, std::size_t start,
                                         std::string_view name) {
    if (!OpensElement(text, start, name))
        return std::nullopt;
    bool selfClosing = false;
    std::size_t close = 0;
    if (!PastStartTag(text, start, selfClosing, &close))
        return std::nullopt;
    return close;
}

std::optional<std::size_t> ElementEnd(std::string_view text, std::size_t start,
                                      std::string_view name) {
    if (!OpensElement(text, start, name))
        return std::nullopt;
    bool selfClosing = false;
    auto at = PastStartTag(text, start, selfClosing);
    if (!at)
        return std::nullopt;
    if (selfClosing)
        return at;
    // Sections that hold "<" as it is, each with the text that ends it.
    static constexpr std::string_view kVerbatim[][2] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    // Counts open elements without comparing the names of nested tags. In <a><b/>x</a> the scan
    // starts at 3 with depth 1, <b/> leaves the depth alone, and the end tag at 8 brings it to 0
    // with i at 12.
    std::size_t depth = 1;
    std::size_t i = *at;
    while (depth > 0) {
        i = text.find('<', i);
        if (i == std::string_view::npos || i + 1 >= text.size())
            return std::nullopt;
        const char next = text[i + 1];
        if (next == '/') {
            const auto close = text.find('>', i);
            if (close == std::string_view::npos)
                return std::nullopt;
            --depth;
            i = close + 1;
        } else if (next == '!' || next == '?') {
            bool known = false;
            // Each section is skipped whole, since a tag written inside a comment or CDATA section
            // would otherwise change the depth.
            for (const auto& [open, end] : kVerbatim) {
                if (text.compare(i, open.size(), open) == 0) {
                    const auto found = text.find(end, i + open.size());
                    if (found == std::string_view::npos)
                        return std::nullopt;
                    i = found + end.size();
                    known = true;
                    break;
                }
            }
            if (!known)
                return std::nullopt;  // no document type inside an element
        } else {
            bool empty = false;
            const auto past = PastStartTag(text, i, empty);
            if (!past)
                return std::nullopt;
            depth += empty ? 0 : 1;
            i = *past;
        }
    }
    // The end tag that closed the element names it too.
    const std::size_t endTag = text.rfind("</", i - 1);
    if (endTag == std::string_view::npos || text.substr(endTag + 2, name.size()) != name)
        return std::nullopt;
    return i;
}

// All or nothing: one patch that cannot be placed gives up the whole set. The results point into
// patches, so that vector must outlive them and not be reallocated.
std::optional<std::vector<LocatedPatch>> LocatePatches(std::string_view text, std::size_t base,
                                                       const std::vector<XmlPatch>& patches) {
    std::vector<LocatedPatch> located;
    located.reserve(patches.size());
    for (const XmlPatch& patch : patches) {
        if (patch.Offset < base)
            return std::nullopt;
        const std::size_t start = patch.Offset - base;
        LocatedPatch at;
        at.Patch = &patch;
        if (patch.What == XmlPatch::Kind::AddAttributes) {
            const auto close = StartTagClose(text, start, patch.Name);
            if (!close)
                return std::nullopt;
            // An empty range: attributes are inserted and nothing is removed.
            at.Begin = at.End = *close;
        } else if (patch.What == XmlPatch::Kind::ReplaceContent) {
            const auto range = ContentRange(text, base, patch);
            if (!range)
                return std::nullopt;
            std::tie(at.Begin, at.End) = *range;
        } else {
            const auto end = ElementEnd(text, start, patch.Name);
            if (!end)
                return std::nullopt;
            at.Begin = start;
            at.End = *end;
        }
        located.push_back(at);
    }
    // Patches may come in any order; the overlap check below and ApplyPatches both need them by
    // position.
    std::sort(located.begin(), located.end(),
              [](const LocatedPatch& a, const LocatedPatch& b) { return a.Begin < b.Begin; });
    for (std::size_t i = 1; i < located.size(); ++i) {
        // Touching ranges pass: 3 to 7 followed by 7 to 11 is accepted, while 3 to 11 with 7 to 9
        // is not.
        if (located[i].Begin < located[i - 1].End)
            return std::nullopt;  // one inside another
    }
    return located;
}

void ApplyPatches(std::string& text, const std::vector<LocatedPatch>& located) {
    // After patch i the original bytes up to the next patch move by shifts[i].
    std::vector<std::ptrdiff_t> shifts(located.size());
    // The direction depends on the running totals, not on single patches: size changes of +3 then
    // -1 give shifts 3 and 2, so everything still moves right, while +3 then -5 gives 3 and -2 and
    // needs the rewrite.
    std::ptrdiff_t shift = 0;
    bool right = true, left = true;
    for (std::size_t i = 0; i < located.size(); ++i) {
        shift += static_cast<std::ptrdiff_t>(located[i].Patch->Bytes.size()) -
                 static_cast<std::ptrdiff_t>(located[i].End - located[i].Begin);
        shifts[i] = shift;
        right = right && shift >= 0;
        left = left && shift <= 0;
    }
    const std::size_t oldSize = text.size();
    const auto nextBegin = [&](std::size_t i) {
        return i + 1 < located.size() ? located[i + 1].Begin : oldSize;
    };
    if (!right && !left) {
        // Moves both ways: written anew (a few sections' properties, never a large part's
        // whole bytes in practice).
        std::string out;
        out.reserve(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldSize) + shift));
        std::size_t from = 0;
        for (const LocatedPatch& at : located) {
            out.append(text, from, at.Begin - from);
            out += at.Patch->Bytes;
            from = at.End;
        }
        out.append(text, from, oldSize - from);
        text = std::move(out);
        return;
    }
    // Patch i's bytes go where the original's bytes before it end up, its following bytes
    // shifts[i] further: from the last patch back when they move right, so that no move
    // overwrites bytes still to move, from the first on when they move left.
    const auto move = [&](std::size_t i) {
        const LocatedPatch& at = located[i];
        const std::ptrdiff_t before = i == 0 ? 0 : shifts[i - 1];
        // The following bytes move before the patch is copied in, because a longer patch would
        // overwrite them. The patch then fills exactly the gap left: Begin + before plus its size
        // equals End + shifts[i].
        std::memmove(text.data() + static_cast<std::ptrdiff_t>(at.End) + shifts[i],
                     text.data() + at.End, nextBegin(i) - at.End);
        std::memcpy(text.data() + static_cast<std::ptrdiff_t>(at.Begin) + before,
                    at.Patch->Bytes.data(), at.Patch->Bytes.size());
    };
    // Growing must come before the moves, which write past the old end; shrinking waits until
    // after them, as the last bytes are still to be read from there.
    if (shift > 0)
        text.resize(oldSize + static_cast<std::size_t>(shift));
    if (right) {
        for (std::size_t i = located.size(); i-- > 0;)
            move(i);
    } else {
        for (std::size_t i = 0; i < located.size(); ++i)
            move(i);
    }
    text.resize(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(oldSize) + shift));
}

}  // namespace inkveil::engine
