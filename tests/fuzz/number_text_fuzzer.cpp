// The number texts of a job (sizes, percentages): whatever the text, each conversion gives a
// number, nothing, or the automation error it promises, and the two-decimal rule keeps a
// number a number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "watermark/number_text.h"
#include "watermark/word.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto decimal = inkveil::ParseDecimal(text);
    try {
        const std::int16_t whole = inkveil::ToWholeNumber(text);
        if (!decimal || std::abs(*decimal - whole) > 0.5) {
            std::fprintf(stderr, "number_text_fuzzer: \"%s\" became %d\n", text.c_str(), whole);
            std::abort();
        }
    } catch (const inkveil::word::AutomationError&) {
    }
    const auto single = inkveil::ToSingle(text);
    if (single && !std::isfinite(*single))
        std::abort();
    const std::string rounded = inkveil::ApplyTwoDecimalRule(text);
    if (decimal && !inkveil::ParseDecimal(rounded)) {
        std::fprintf(stderr, "number_text_fuzzer: \"%s\" rounded to \"%s\"\n", text.c_str(),
                     rounded.c_str());
        std::abort();
    }
    return 0;
}
