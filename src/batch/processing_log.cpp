/*
 * Builds the line for a failed document, appends it to the log, and can test beforehand whether
 * appending would work. WriteLog reads the clock, has FormatLogLine join the stamp, entry and
 * description, converts the result to the system code page and adds the line end. The file is
 * opened and closed within the call, so nothing stays locked between failures. Because WriteLog
 * keeps its own failures silent, LogPathProblem is the place where a bad path gets a reason.
 */
#include "batch/processing_log.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.h"
#include "platform/local_time.h"
#include "platform/utf8.h"

namespace inkveil {

namespace {

const char* const kHexDigits = "0123456789ABCDEF";

}  // namespace

std::string EscapeControlCharacters(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            switch (c) {
                case '\n':
                    escaped += "\\n";
                    break;
                case '\r':
                    escaped += "\\r";
                    break;
                case '\t':
                    escaped += "\\t";
                    break;
                default:
                    escaped += "\\x";
                    // High half first: byte 0x07 gives "0" and then "7".
                    escaped += kHexDigits[c >> 4];
                    escaped += kHexDigits[c & 0xF];
            }
            continue;
        }
        // U+0080 to U+009F (C2 80 to C2 9F), and the line and paragraph separators U+2028 and
        // U+2029 (E2 80 A8, E2 80 A9).
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Bytes past the end read as 0, which matches no range below, so a text cut off inside a
        // sequence is copied as it stands.
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // For these characters the second byte equals the low byte of the code point: C2 9B is
            // U+009B, so its two digits can be used directly.
            escaped += "\\u00";
            escaped += kHexDigits[next >> 4];
            escaped += kHexDigits[next & 0xF];
            ++i;
            continue;
        }
        if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            escaped += third == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        escaped += text[i];
    }
    return escaped;
}

std::string FormatLogLine(std::chrono::system_clock::time_point when, const std::string& entry,
                          const std::string& description) {
    // The short date and long time of a Simplified Chinese system: 2026/12/22 9:05:07.
    const std::tm t = platform::LocalTime(std::chrono::system_clock::to_time_t(when));
    // tm counts years from 1900 and months from 0, so 126 and 11 become 2026/12.
    const std::string stamp = std::to_string(t.tm_year + 1900) + "/" +
                              std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) + " " +
                              std::to_string(t.tm_hour) + ":" + (t.tm_min < 10 ? "0" : "") +
                              std::to_string(t.tm_min) + ":" + (t.tm_sec < 10 ? "0" : "") +
                              std::to_string(t.tm_sec);
    return stamp + "\t处理" + EscapeControlCharacters(entry) + "处错：" +
           EscapeControlCharacters(description);
}

std::optional<std::string> LogPathProblem(const std::string& logPath) {
    namespace fs = std::filesystem;
    try {
        // A bare file name has no parent folder; made absolute, it gets the current one, and the
        // folder test below has something to look at.
        const fs::path path = fs::absolute(platform::PathFromUtf8(logPath));
        std::error_code error;
        if (fs::is_directory(path, error)) {
            return "这是一个文件夹，不是文件";
        }
        const fs::path folder = path.parent_path();
        if (!fs::is_directory(folder, error)) {
            return "文件夹不存在";
        }
        // This must be asked before the open, which creates a missing file; the answer picks the
        // message and decides on the removal.
        const bool existed = fs::exists(path, error);
        {
            // Append mode leaves existing content alone. The inner block closes the file before
            // the removal, since Windows may refuse to remove an open one.
            std::ofstream file(path, std::ios::binary | std::ios::app);
            if (!file) {
                return existed ? "无法写入该文件（没有权限，或被其他程序占用）"
                               : "无法在该文件夹中建立文件（没有权限）";
            }
        }
        if (!existed) {
            fs::remove(path, error);
        }
        return std::nullopt;
    } catch (const std::exception&) {
        return "路径无效";
    }
}

ProcessingLog::ProcessingLog(Clock clock) : clock_(std::move(clock)) {}

void ProcessingLog::WriteLog(const std::string& logPath, const std::string& entry,
                             const std::string& description) const {
    try {
        // Binary mode keeps "\r\n" as written; in text mode Windows would turn it into "\r\r\n".
        std::ofstream file(platform::PathFromUtf8(logPath), std::ios::binary | std::ios::app);
        if (!file) {
            return;
        }
        file << platform::ToSystemCodePage(FormatLogLine(clock_(), entry, description)) << "\r\n";
    } catch (...) {
        // A line that cannot be written is lost; the run goes on.
    }
}

}  // namespace inkveil
