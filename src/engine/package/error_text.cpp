#include "engine/package/error_text.h"

#include <cerrno>

namespace inkveil::engine {

std::string DescribeSystemError(const std::error_code& error) {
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
    if (condition.category() == std::generic_category() && condition.value() == EDQUOT)
        return "超出磁盘配额";
#endif
    return "系统错误 " + std::to_string(error.value());
}

}  // namespace inkveil::engine
