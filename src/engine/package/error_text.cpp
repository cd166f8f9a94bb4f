#include "engine/package/error_text.h"

#include <zip.h>

#include <cerrno>

#include "platform/system_error_text.h"

namespace inkveil::engine {

std::string DescribeSystemError(const std::error_code& error) {
    return platform::DescribeSystemError(error);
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
