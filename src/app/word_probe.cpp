/*
 * Turns what the word processor tells about itself into a few facts to act on. ProbeWordProcessor
 * asks for the version, the startup path and the install path one after another. Each question
 * runs inside OrDefault, so one that fails with a standard exception yields a default and the
 * later ones are still asked.
 */
#include "app/word_probe.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>

namespace inkveil::app {

namespace {

std::string Lowercase(std::string text) {
    // The unsigned char matters: std::tolower is undefined for negative values, which bytes
    // outside ASCII can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A match at the very start does not count: kept so that the same installations take the
// one-instance-per-document path as they always have.
bool ContainsAfterFirst(const std::string& text, const std::string& lowercaseWord) {
    const auto found = Lowercase(text).find(lowercaseWord);
    return found != std::string::npos && found > 0;
}

// T has to be named at the call, since it cannot be deduced from a lambda.
template <typename T>
T OrDefault(T fallback, const std::function<T()>& step) {
    try {
        return step();
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

int MajorVersion(const std::string& versionText) {
    std::size_t i = 0;
    while (i < versionText.size() && versionText[i] == ' ') {
        ++i;
    }
    long long value = 0;
    for (; i < versionText.size() && std::isdigit(static_cast<unsigned char>(versionText[i]));
         ++i) {
        // Capping at each step keeps the product from overflowing and the result within int. "
        // 15.0" gives 15, and a text without leading digits gives 0.
        value = std::min<long long>(value * 10 + (versionText[i] - '0'),
                                    std::numeric_limits<int>::max());
    }
    return static_cast<int>(value);
}

bool IsKingsoftSuite(const std::string& startupPath, const std::string& installPath) {
    return ContainsAfterFirst(startupPath, "kingsoft") ||
           ContainsAfterFirst(installPath, "kingsoft");
}

WordProbeResult ProbeWordProcessor(word::Application& application,
                                   const std::function<bool(const std::string&)>& keyExists) {
    WordProbeResult result;
    // An unreadable version counts as 0, which selects '2' and leaves .docx support to the key
    // check.
    const int major = OrDefault<int>(0, [&] { return MajorVersion(application.Version()); });
    result.PageDigit = major < 10 ? '2' : '1';
    result.DocxSupported =
        major >= 12 || OrDefault<bool>(false, [&] { return keyExists(kCompatibilityPackKey); });
    const std::string startupPath =
        OrDefault<std::string>({}, [&] { return application.StartupPath(); });
    const std::string installPath = OrDefault<std::string>({}, [&] { return application.Path(); });
    result.InstancePerDocument = IsKingsoftSuite(startupPath, installPath);
    return result;
}

std::string InfoPageQuery(char pageDigit) {
    return std::string("VER=") + kVersionText + "&Word=" + pageDigit;
}

}  // namespace inkveil::app
