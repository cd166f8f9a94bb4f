// A group of entries with one instance: made ready and saved in one go where the instance offers
// it, entry by entry otherwise.
#include <gtest/gtest.h>

#include "batch/batch_run.h"
#include "fakes/recording_word.h"
#include "scratch_folder.h"
#include "watermark/document_batch.h"

namespace inkveil::testing {
namespace {

// The recording fake with the group calls on top, as the .doc route offers them.
class BatchingApplication : public word::Application, public word::DocumentBatch {
  public:
    // Takes over the wrapped application. The ordinary calls are passed on to it, so they still
    // appear in the recorder; only the three group calls are answered here.
    explicit BatchingApplication(std::unique_ptr<word::Application> inner)
        : inner_(std::move(inner)) {}

    std::unique_ptr<word::Options> Options() override { return inner_->Options(); }
    std::string Version() override { return inner_->Version(); }
    std::string Path() override { return inner_->Path(); }
    std::string StartupPath() override { return inner_->StartupPath(); }
    void SetScreenUpdating(bool on) override { inner_->SetScreenUpdating(on); }
    void SetDisplayAlerts(int alerts) override { inner_->SetDisplayAlerts(alerts); }
    void SetAutomationSecurity(int security) override { inner_->SetAutomationSecurity(security); }
    std::unique_ptr<word::Documents> Documents() override { return inner_->Documents(); }
    std::unique_ptr<word::Window> ActiveWindow() override { return inner_->ActiveWindow(); }
    std::unique_ptr<word::Selection> Selection() override { return inner_->Selection(); }
    void Quit() override { inner_->Quit(); }

    // Keeps the paths of the latest call and prepares nothing. A second call would replace them,
    // so the test compares them with the full list.
    void Prepare(const std::vector<std::string>& paths) override { Prepared = paths; }
    void HoldSaves() override { ++Holds; }
    // Returns what the test has put into SaveResults, whatever was really saved. The list must
    // have one result for each document that reached its save, in their order.
    std::vector<std::optional<std::string>> FinishSaves() override {
        ++Finishes;
        return SaveResults;
    }

    std::vector<std::string> Prepared;
    int Holds = 0;
    int Finishes = 0;
    std::vector<std::optional<std::string>> SaveResults;

  private:
    std::unique_ptr<word::Application> inner_;
};

// The fixture is itself the source of instances, so the tests pass *this to ProcessEntries.
class EntriesTest : public ::testing::Test, public InstanceSource {
  protected:
    // Each document gets the same instance. A test has to set "application" before it processes
    // anything, as the pointer starts out null.
    word::Application& ForNextDocument() override { return *application; }

    ScratchFolder folder;
    Recorder recorder;
    FakeFactory factory{recorder};
    std::unique_ptr<word::Application> application;
    JobSettings settings = [] {
        JobSettings s;
        s.Operation = Operation::RemoveWatermarks;
        return s;
    }();
    // Uses "folder", so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::vector<std::string> paths = {folder.Write("a.doc"), folder.Write("b.doc"),
                                      folder.Write("c.doc"), folder.Write("d.doc")};
};

TEST_F(EntriesTest, AGroupIsPreparedOnceAndEachSaveFailureLandsOnItsEntry) {
    auto batching = std::make_unique<BatchingApplication>(factory.Create(word::kWordProgId));
    // The reference is taken before the move. Moving the pointer hands over ownership but leaves
    // the object where it is, so "group" stays valid as long as "application" holds it.
    BatchingApplication& group = *batching;
    application = std::move(batching);
    for (const std::string& path : {paths[0], paths[2], paths[3]}) {
        // Indexing alone adds the document to the fake. The path of b is left out on purpose,
        // which is why opening it fails.
        recorder.Documents[path];
    }
    // b cannot be opened; of the three that reach their save, c's fails.
    group.SaveResults = {std::nullopt, std::string("转回 .doc 失败"), std::nullopt};

    const auto failures = ProcessEntries(paths, settings, *this);
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0], std::nullopt);
    ASSERT_TRUE(failures[1]);
    EXPECT_EQ(failures[2], "转回 .doc 失败");
    EXPECT_EQ(failures[3], std::nullopt);
    // The group is prepared with all four paths, b included, since its failure shows only when it
    // is opened.
    EXPECT_EQ(group.Prepared, paths);
    EXPECT_EQ(group.Holds, 1);
    EXPECT_EQ(group.Finishes, 1);
}

TEST_F(EntriesTest, WithoutGroupCallsEachEntryIsDoneOnItsOwn) {
    // The plain fake has no group calls, so this takes the way that opens and saves entry by
    // entry.
    application = factory.Create(word::kWordProgId);
    for (const std::string& path : paths) {
        recorder.Documents[path];
    }
    // The failure is tied to the text of the call as the recorder writes it, with the empty second
    // argument. A change in that text would leave the failure without effect.
    recorder.FailAt("Documents.Open(" + paths[1] + ", )", "打不开");
    const auto failures = ProcessEntries(paths, settings, *this);
    EXPECT_EQ(failures, (std::vector<std::optional<std::string>>{
                            std::nullopt, std::string("打不开"), std::nullopt, std::nullopt}));
    // The failure of b must not keep the documents after it from being saved.
    for (const std::string& path : {paths[0], paths[2], paths[3]}) {
        EXPECT_TRUE(recorder.Documents[path].Saved) << path;
    }
}

}  // namespace
}  // namespace inkveil::testing
