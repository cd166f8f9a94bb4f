/*
 * Turns system error codes into short Chinese messages for the user, with the bare number as the
 * last resort. DescribeLastSystemError takes the calling thread's last error, so it has to be
 * called before another system call can replace it. On Windows it maps that code with its own
 * switch; elsewhere it wraps errno and goes through DescribeSystemError.
 */
#include "platform/system_error_text.h"

#include <cerrno>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#endif

namespace inkveil::platform {

std::string DescribeSystemError(const std::error_code& error) {
    // Maps a platform's code to the portable one where its category knows an equivalent. A code
    // without one keeps its own category and skips the switch.
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() == std::generic_category()) {
        switch (static_cast<std::errc>(condition.value())) {
            case std::errc::no_space_on_device:
                return "磁盘空间不足";
            case std::errc::permission_denied:
            case std::errc::operation_not_permitted:
                return "没有权限";
            case std::errc::read_only_file_system:
                return "文件系统是只读的";
            case std::errc::no_such_file_or_directory:
                return "文件或文件夹不存在";
            case std::errc::device_or_resource_busy:
            case std::errc::text_file_busy:
                return "文件正被其他程序使用";
            case std::errc::io_error:
                return "磁盘读写出错";
            case std::errc::not_enough_memory:
                return "内存不足";
            case std::errc::cross_device_link:
                return "临时文件与原文件不在同一个磁盘上";
            case std::errc::filename_too_long:
                return "文件名过长";
            default:
                break;
        }
    }
#ifdef EDQUOT
    // std::errc has no enumerator for an exceeded quota, so it is compared by its errno number
    // after the switch has let it through.
    if (condition.category() == std::generic_category() && condition.value() == EDQUOT)
        return "超出磁盘配额";
#endif
    // The number is that of the error passed in, not of the condition it was mapped to.
    return "系统错误 " + std::to_string(error.value());
}

std::string DescribeLastSystemError() {
#ifdef _WIN32
    const DWORD code = ::GetLastError();
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "磁盘空间不足";
        case ERROR_ACCESS_DENIED:
            return "没有权限";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "文件正被其他程序使用";
        case ERROR_WRITE_PROTECT:
            return "磁盘处于写保护状态";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "文件或文件夹不存在";
        case ERROR_NOT_SAME_DEVICE:
            return "临时文件与原文件不在同一个磁盘上";
        case ERROR_FILENAME_EXCED_RANGE:
            return "文件名过长";
        default:
            return "系统错误 " + std::to_string(code);
    }
#else
    // errno values belong to the generic category, so the switch sees them unchanged: ENOSPC gives
    // the message for a full disk.
    return DescribeSystemError(std::error_code(errno, std::generic_category()));
#endif
}

}  // namespace inkveil::platform
