/*
 * Walks two names in step, taking digit runs that meet as whole numbers and other bytes singly
 * with ASCII letters folded, then settles ties by the raw bytes.
 */
#include "filelist/natural_order.h"

#include <cstddef>

namespace inkveil {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The digit run of text starting at position, and where it ends.
std::string_view DigitRun(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    while (position < text.size() && IsDigit(text[position])) {
        ++position;
    }
    return text.substr(start, position - start);
}

// A run of zeros alone becomes empty, so "0" and "00" are alike and below any other number.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Below zero when a comes first, above when b does, zero when the two are alike in this order.
int Compare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view left = WithoutLeadingZeros(DigitRun(a, i));
            const std::string_view right = WithoutLeadingZeros(DigitRun(b, j));
            // Without leading zeros the longer run is the larger number, so runs of any length
            // compare without overflow: "2" against "10" is one digit against two, giving -1.
            if (left.size() != right.size()) {
                return left.size() < right.size() ? -1 : 1;
            }
            if (const int digits = left.compare(right); digits != 0) {
                return digits;
            }
            continue;
        }
        // Unsigned, so that bytes of multi-byte characters sort after ASCII even where char is
        // signed.
        const auto left = static_cast<unsigned char>(Folded(a[i]));
        const auto right = static_cast<unsigned char>(Folded(b[j]));
        if (left != right) {
            return left < right ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // What is left is counted from i and j because equal numbers may differ in length: "a01" and
    // "a1" both have 0 left and tie.
    const std::size_t leftRest = a.size() - i;
    const std::size_t rightRest = b.size() - j;
    return leftRest == rightRest ? 0 : (leftRest < rightRest ? -1 : 1);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

}  // namespace inkveil
