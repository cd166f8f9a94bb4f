// Adding a folder tree of 20,000 documents to the document list.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "document_tree.h"
#include "filelist/document_list.h"
#include "filelist/folder_scan.h"

namespace inkveil::bench {
namespace {

// 20 folders of 10 subfolders of 100 documents.
const DocumentTree& Tree() {
    // Built on the first call and removed at program exit. The benchmarks call this ahead of their
    // loops, so creating the files is not timed.
    static const DocumentTree tree(20, 10, 100);
    return tree;
}

// 20,000 documents in one folder.
const DocumentTree& FlatFolder() {
    static const DocumentTree tree(1, 1, 20000);
    return tree;
}

// Guards the measurement: a walk that missed or repeated documents would give a meaningless time,
// so it throws instead.
void CheckCount(const DocumentList& list, int expected) {
    if (list.Count() != static_cast<std::size_t>(expected)) {
        throw std::runtime_error("the walk added " + std::to_string(list.Count()) + " documents");
    }
}

void BM_ScanFolderTree(benchmark::State& state) {
    const DocumentTree& tree = Tree();
    for (auto _ : state) {
        // A new list per iteration keeps each scan a first one; making and destroying it is part
        // of the measured time.
        DocumentList list;
        ScanFolder(list, tree.Root(), true);
        CheckCount(list, tree.DocumentCount());
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * tree.DocumentCount());
}
BENCHMARK(BM_ScanFolderTree)->Unit(benchmark::kMillisecond);

// The same tree added a second time: every document is a duplicate.
void BM_ScanFolderTreeAgain(benchmark::State& state) {
    const DocumentTree& tree = Tree();
    DocumentList list;
    // Fills the list outside the timed loop, so each timed scan meets only known documents and the
    // count must stay the same.
    ScanFolder(list, tree.Root(), true);
    for (auto _ : state) {
        ScanFolder(list, tree.Root(), true);
        CheckCount(list, tree.DocumentCount());
    }
    state.SetItemsProcessed(state.iterations() * tree.DocumentCount());
}
BENCHMARK(BM_ScanFolderTreeAgain)->Unit(benchmark::kMillisecond);

void BM_AddFolderFlat(benchmark::State& state) {
    const DocumentTree& tree = FlatFolder();
    // Must match the names DocumentTree gives to folder 0 and subfolder 0, the only ones in this
    // tree.
    const std::string folder = tree.Root() + "/部门 0/folder 0";
    for (auto _ : state) {
        DocumentList list;
        AddFolderFlat(list, folder, true);
        CheckCount(list, tree.DocumentCount());
        benchmark::DoNotOptimize(list);
    }
    // Items are documents, so the reported rate is documents per second.
    state.SetItemsProcessed(state.iterations() * tree.DocumentCount());
}
BENCHMARK(BM_AddFolderFlat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace inkveil::bench

BENCHMARK_MAIN();
