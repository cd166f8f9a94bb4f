/*
 * Builds temporary file names from a prefix, a process number, a dash, sixteen random characters
 * and a suffix, and reads the process number back out of such a name. Both directions depend on
 * the same layout, so a change to one has to be made in the other.
 */
#include "platform/temporary_file_name.h"

#include <random>

#include "platform/document_file.h"

namespace inkveil::platform {

namespace {

std::string RandomLetters() {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Each 64 random bits give eight letters (41 bits' worth). The device is opened once per
    // thread: opening it costs more than the rest of a small document's temporary name.
    thread_local std::random_device device;
    std::string letters;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = static_cast<std::uint64_t>(device()) << 32 | device();
        for (int i = 0; i < 8; ++i) {
            // Takes the lowest base-36 digit: 71 gives index 35, the letter z, and leaves 1 for
            // the next round.
            letters.push_back(kLetters[bits % 36]);
            bits /= 36;
        }
    }
    return letters;
}

}  // namespace

std::string NewTemporaryFileName(std::uint64_t process) {
    return std::string(kTemporaryPrefix) + std::to_string(process) + "-" + RandomLetters() +
           std::string(kTemporarySuffix);
}

std::optional<std::uint64_t> TemporaryFileProcess(std::string_view name, std::size_t mostDigits) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
        return std::nullopt;
    }
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const auto dash = name.find('-');
    // Refuses an empty number, one longer than mostDigits, and a name with nothing after the dash.
    // The sum below has no overflow check: up to 19 digits fit into 64 bits.
    if (dash == 0 || dash == std::string_view::npos || dash > mostDigits ||
        dash + 1 == name.size()) {
        return std::nullopt;
    }
    std::uint64_t process = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        process = process * 10 + static_cast<unsigned>(c - '0');
    }
    return process;
}

}  // namespace inkveil::platform
