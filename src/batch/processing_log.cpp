#include "batch/processing_log.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.h"

namespace inkveil {

namespace {

std::filesystem::path FromUtf8(const std::string& text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

}  // namespace

std::string FormatLogLine(std::chrono::system_clock::time_point when, const std::string& entry,
                          const std::string& description) {
    // The short date and long time of a Simplified Chinese system: 2026/12/22 9:05:07.
    const std::tm t = LocalTime(std::chrono::system_clock::to_time_t(when));
    const std::string stamp = std::to_string(t.tm_year + 1900) + "/" +
                              std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) + " " +
                              std::to_string(t.tm_hour) + ":" + (t.tm_min < 10 ? "0" : "") +
                              std::to_string(t.tm_min) + ":" + (t.tm_sec < 10 ? "0" : "") +
                              std::to_string(t.tm_sec);
    return stamp + "\t处理" + entry + "处错：" + description;
}

std::optional<std::string> LogPathProblem(const std::string& logPath) {
    namespace fs = std::filesystem;
    try {
        const fs::path path = fs::absolute(FromUtf8(logPath));
        std::error_code error;
        if (fs::is_directory(path, error)) {
            return "这是一个文件夹，不是文件";
        }
        const fs::path folder = path.parent_path();
        if (!fs::is_directory(folder, error)) {
            return "文件夹不存在";
        }
        const bool existed = fs::exists(path, error);
        {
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
        const std::filesystem::path path = FromUtf8(logPath);
        std::ofstream file(path, std::ios::binary | std::ios::app);
        if (!file) {
            return;
        }
        file << platform::ToSystemCodePage(FormatLogLine(clock_(), entry, description)) << "\r\n";
    } catch (...) {
        // A line that cannot be written is lost; the run goes on.
    }
}

}  // namespace inkveil
