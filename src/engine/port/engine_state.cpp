#include "engine/port/engine_state.h"

#include <filesystem>
#include <new>

#include "engine/package/error_text.h"

namespace inkveil::engine {

void ThrowAutomation(const std::string& description) {
    throw word::AutomationError(description);
}

void RethrowAsAutomation() {
    try {
        throw;
    } catch (const word::AutomationError&) {
        throw;
    } catch (const std::bad_alloc&) {
        ThrowAutomation("内存不足，无法处理该文档。");
    } catch (const std::filesystem::filesystem_error& error) {
        ThrowAutomation("文件操作失败（" + DescribeSystemError(error.code()) + "）。");
    } catch (const std::exception&) {
        ThrowAutomation("内置引擎处理该文档时出现内部错误。");
    }
}

WordDocument& DocumentState::Document() {
    if (!Model)
        ThrowAutomation("文档已经关闭，无法再访问。");
    return *Model;
}

ShapeRecord& LiveShape(const ShapeHandle& shape) {
    if (!shape || !shape->Alive)
        ThrowAutomation("该图形已被删除。");
    return *shape;
}

std::size_t ItemIndex(int index, std::size_t count) {
    if (index < 1 || static_cast<std::size_t>(index) > count) {
        ThrowAutomation("集合中没有第 " + std::to_string(index) + " 项（共 " +
                        std::to_string(count) + " 项）。");
    }
    return static_cast<std::size_t>(index - 1);
}

}  // namespace inkveil::engine
