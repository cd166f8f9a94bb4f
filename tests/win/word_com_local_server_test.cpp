// The COM adapter against the fake "Word.Application" as a local server, in a process of its
// own as Word is: creation out of process, arguments, results and failures marshalled across
// the process boundary.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "fake_word_registration.h"
#include "platform/paths.h"
#include "winword/com_api.h"
#include "winword/dispatch.h"
#include "winword/word_com.h"

namespace inkveil::testing {

using inkveil::winword::MakeWordComFactory;
using inkveil::winword::Variant;

namespace {

TEST(WordComLocalServer, DrivesAWordProcessorInAnotherProcess) {
    FakeWordLocalServer server;
    const auto factory = MakeWordComFactory();
    auto application = factory->Create(word::kWordProgId);

    application->Options()->SetSaveNormalPrompt(false);
    EXPECT_EQ(application->Version(), "16.0");
    auto document = application->Documents()->Open("Z:\\文档\\合同.doc", "");
    document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddTextEffect(
        word::msoTextEffect1, "公司绝密", "宋体", 36.5f, true, false, word::wdShapeCenter, 0.0f);
    EXPECT_FLOAT_EQ(document->Sections()->Item(1)->PageSetup()->PageHeight(), 841.75f);

    server.Controls().Call(L"FakeFailCall", {Variant::Text("Document.Close"), Variant::Int(1),
                                             Variant::Text("磁盘已满。")});
    try {
        document->Close(true);
        ADD_FAILURE() << "the close did not fail";
    } catch (const word::AutomationError& error) {
        EXPECT_STREQ(error.what(), "磁盘已满。");
    }
    document.reset();
    application->Quit();

    const std::string journal = server.Journal();
    for (const char* line : {
             "1 Application create\n",  // the test's own connection
             "2 Application create\n",
             "2 Options.SaveNormalPrompt put(BOOL:0)\n",
             "2 Documents.Open call(BSTR:\"Z:\\文档\\合同.doc\", MISSING, MISSING, MISSING, "
             "BSTR:\"\")\n",
             "2 Shapes.AddTextEffect call(I4:0, BSTR:\"公司绝密\", BSTR:\"宋体\", R4:36.5, "
             "BOOL:-1, BOOL:0, R4:-999995, R4:0)\n",
             "2 Document.Close call(I4:-1)\n",
             "2 Application.Quit call()\n",
         }) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "in\n" << journal;
    }
    EXPECT_EQ(std::string(FakeWordJournal()), "") << "nothing ran in the test's own process";
}

// The window runs a batch on a worker thread of its own, which no one made a COM apartment:
// the factory made there makes it one, with the retrying filter, for the factory's lifetime.
TEST(WordComLocalServer, AWorkerThreadIsAnApartmentWithTheFilterWhileItsFactoryLives) {
    FakeWordLocalServer server;
    std::thread worker([] {
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        EXPECT_EQ(::CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
        {
            const auto factory = MakeWordComFactory();
            ASSERT_EQ(::CoGetApartmentType(&type, &qualifier), S_OK);
            EXPECT_EQ(type, APTTYPE_STA);
            IMessageFilter* installed = nullptr;
            ASSERT_EQ(::CoRegisterMessageFilter(nullptr, &installed), S_OK);
            EXPECT_NE(installed, nullptr) << "no message filter on the worker";
            IMessageFilter* none = nullptr;
            ::CoRegisterMessageFilter(installed, &none);  // given back as it was
            if (installed != nullptr)
                installed->Release();

            auto application = factory->Create(word::kWordProgId);
            EXPECT_EQ(application->Version(), "16.0");
            application->Quit();
        }
        EXPECT_EQ(::CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
    });
    worker.join();
    EXPECT_NE(server.Journal().find("2 Application.Quit call()\n"), std::string::npos)
        << server.Journal();
}

}  // namespace
}  // namespace inkveil::testing
