// The port's edge: what the engine's layers and the standard library throw, as the port's
// callers see it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/port/port_edge.h"
#include "platform/system_error_text.h"

namespace inkveil::testing {

using inkveil::engine::AtDocumentEdge;
using inkveil::engine::AtPortEdge;
using inkveil::engine::EngineError;

namespace {

// Opening and saving: the engine's error keeps its text; the standard library's get ours.
TEST(PortEdgeTest, OpeningAndSavingGiveThePortsErrorWithTheDescription) {
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const struct {
        const char* Case;
        std::function<void()> Throw;
        std::string Description;
    } cases[] = {
        {"engine", [] { throw EngineError("文档已损坏。"); }, "文档已损坏。"},
        {"memory", [] { throw std::bad_alloc(); }, "内存不足，无法处理该文档。"},
        {"file call", [&] { throw std::filesystem::filesystem_error("remove", missing); },
         "文件操作失败（" + platform::DescribeSystemError(missing) + "）。"},
        {"other", [] { throw std::out_of_range("index"); }, "内置引擎处理该文档时出现内部错误。"},
    };
    for (const auto& tested : cases) {
        try {
            AtDocumentEdge(tested.Throw);
            ADD_FAILURE() << tested.Case << ": nothing thrown";
        } catch (const word::AutomationError& error) {
            EXPECT_EQ(std::string(error.what()), tested.Description) << tested.Case;
        }
    }
}

// Every other member: the engine's error becomes the port's, the rest is left to the caller
// (the batch describes it), and a result comes through as it is.
TEST(PortEdgeTest, OtherMembersMapOnlyTheEnginesError) {
    try {
        AtPortEdge([] { throw EngineError("文档部件 /word/header1.xml 已损坏。"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const word::AutomationError& error) {
        EXPECT_EQ(std::string(error.what()), "文档部件 /word/header1.xml 已损坏。");
    }
    EXPECT_THROW(AtPortEdge([] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_THROW(AtPortEdge([] { throw std::out_of_range("index"); }), std::out_of_range);
    int value = 7;
    int& same = AtPortEdge([&]() -> int& { return value; });
    EXPECT_EQ(&same, &value);
}

}  // namespace
}  // namespace inkveil::testing
