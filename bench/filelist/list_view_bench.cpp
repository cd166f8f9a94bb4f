// Showing 20,000 added documents in the list view, and the whole add-folder road through the
// view: walk, show, count text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "document_tree.h"
#include "filelist/document_list.h"
#include "filelist/widgets/document_list_view.h"
#include "filelist/widgets/file_list_commands.h"

namespace inkveil::bench {
namespace {

// Answers the dialogs without showing any, so the add-folder command runs unattended: the folder
// is the one given here, and yes-no questions get yes.
class FolderAnswer : public FileListDialogs {
public:
    explicit FolderAnswer(std::string folder) : folder_(std::move(folder)) {}
    std::string OpenFiles(QWidget&, const QString&, const QString&) override { return {}; }
    FolderChoice ChooseFolder(QWidget&) override { return {folder_, true}; }
    bool AskYesNo(QWidget&, const QString&) override { return true; }

private:
    std::string folder_;
};

// The window of the list: the view, its labels and its commands.
struct ListWindow {
    // Declared before window, so it is built before the view that refers to it and destroyed after
    // the window has deleted its child widgets.
    DocumentList list;
    QWidget window;
    // Raw pointers because the Qt parent deletes its children; deleting them here as well would
    // free them twice.
    DocumentListView* view = new DocumentListView(list, &window);
    QLabel* count = new QLabel(&window);
    QLabel* processing = new QLabel(&window);
    FileListCommands* commands = new FileListCommands(list, *view, *count, *processing, window);
};

void BM_ShowAddedEntries(benchmark::State& state) {
    for (auto _ : state) {
        // Building the window and filling the list stay outside the clock, as does tearing them
        // down below; only ShowAddedEntries is timed.
        state.PauseTiming();
        auto shown = std::make_unique<ListWindow>();
        for (int i = 0; i < 20000; ++i) {
            shown->list.Add("/srv/documents/部门/报告 " + std::to_string(i) + ".doc");
        }
        state.ResumeTiming();
        shown->view->ShowAddedEntries();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ShowAddedEntries)->Unit(benchmark::kMillisecond);

void BM_AddFolderCommand(benchmark::State& state) {
    // Made once, before the loop starts the clock. 20 x 10 folders of 100 documents give 20,000.
    static const DocumentTree tree(20, 10, 100);
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ListWindow>();
        shown->commands->SetDialogs(std::make_unique<FolderAnswer>(tree.Root()));
        state.ResumeTiming();
        // The timed part: the command takes its folder from FolderAnswer and works through the
        // list and the view.
        shown->commands->RunListCommand(FileListCommands::kAddFolder);
        state.PauseTiming();
        // The view must hold one top-level item per document; otherwise the benchmark is reported
        // as an error instead of a time.
        if (shown->view->topLevelItemCount() != tree.DocumentCount()) {
            state.SkipWithError("the command added another number of documents");
        }
        shown.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * tree.DocumentCount());
}
BENCHMARK(BM_AddFolderCommand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace inkveil::bench

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. The
    // offscreen plugin needs no display; a value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Widgets need a QApplication, so it exists before any benchmark runs. It also removes Qt's
    // own options from argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
