#include "engine/package/error_text.h"

#include <zip.h>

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

std::string DescribeZipError(const zip_error* error) {
    const int code = zip_error_code_zip(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        return DescribeSystemError(
            std::error_code(zip_error_code_system(error), std::generic_category()));
    }
    switch (code) {
        case ZIP_ER_MEMORY:
            return "内存不足";
        case ZIP_ER_READ:
            return "读取原文件失败";
        case ZIP_ER_WRITE:
            return "写入临时文件失败";
        case ZIP_ER_CRC:
        case ZIP_ER_INCONS:
        case ZIP_ER_COMPRESSED_DATA:
            return "原文件的压缩数据损坏";
        case ZIP_ER_CHANGED:
            return "原文件在处理期间被改动";
        default:
            return "压缩库错误 " + std::to_string(code);
    }
}

}  // namespace inkveil::engine
