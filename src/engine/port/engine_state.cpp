/*
 * Checks made before a document, shape or collection item is touched, each ending in
 * ThrowAutomation on failure.
 */
#include "engine/port/engine_state.h"

namespace inkveil::engine {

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
    // With a count of 3, index 3 gives 2, while 0 and 4 throw; an empty collection refuses every
    // index.
    if (index < 1 || static_cast<std::size_t>(index) > count) {
        ThrowAutomation("集合中没有第 " + std::to_string(index) + " 项（共 " +
                        std::to_string(count) + " 项）。");
    }
    return static_cast<std::size_t>(index - 1);
}

}  // namespace inkveil::engine
