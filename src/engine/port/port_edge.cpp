/*
 * Where the engine's refusals become word::AutomationError; standard exceptions are sorted by
 * their dynamic type.
 */
#include "engine/port/port_edge.h"

#include <filesystem>
#include <new>

#include "engine/package/error_text.h"

namespace inkveil::engine {

void ThrowAutomation(const std::string& description) {
    throw word::AutomationError(description);
}

// The exception's own what() is dropped; only a filesystem_error adds detail, through its error
// code.
void ThrowAutomationFor(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        ThrowAutomation("内存不足，无法处理该文档。");
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&failure))
        ThrowAutomation("文件操作失败（" + DescribeSystemError(file->code()) + "）。");
    ThrowAutomation("内置引擎处理该文档时出现内部错误。");
}

}  // namespace inkveil::engine
