/*
 * Takes Word 97 files through LibreOffice and the built-in engine behind the ordinary
 * word::Application interface. The application, its document lists and its documents share one
 * RouteState, which owns the engine, the private folder, the converter and the records of
 * documents under way. Opening a document copies and converts it, or takes the record Prepare
 * left; the engine then edits the .docx, and Close with saving hands it to Finish, at once or
 * through the held list. A batch therefore calls Prepare and HoldSaves first, then opens and
 * closes its documents, then calls FinishSaves. Quit drops the records and deletes the folder.
 */
#include "libreoffice/doc_route.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/builtin_engine.h"
#include "engine/package/compound_file.h"
#include "engine/package/safe_replace.h"
#include "libreoffice/converter.h"
#include "platform/document_file.h"
#include "platform/file_placement.h"
#include "platform/office_install.h"
#include "platform/program_run.h"
#include "platform/utf8.h"
#include "watermark/document_batch.h"

namespace inkveil::libreoffice {
namespace {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::Utf8FromPath;

// Appended to failure texts as a sentence of its own, so the text before it has to end with a full
// stop.
constexpr const char* kUntouched = "原文件未改动。";

// Failures leave as word::AutomationError, the one type Prepare swallows.
[[noreturn]] void Fail(const std::string& description) {
    throw word::AutomationError(description);
}

// A file that can't be opened or has fewer than 8 bytes counts as not matching, because gcount
// then stays below the size of head.
bool StartsWithCompoundSignature(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    // The cast matters where char is signed: a byte such as 0xD0 would otherwise be negative and
    // never equal its unsigned counterpart.
    return in.gcount() == sizeof head &&
           std::equal(std::begin(head), std::end(head), std::begin(engine::kCompoundFileSignature),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// Copies the opened original's bytes into a new file.
void CopyOut(const platform::DocumentFile& original, const std::string& target) {
    std::ofstream out(PathFromUtf8(target), std::ios::binary | std::ios::trunc);
    if (!out) {
        throw platform::FileError("无法写入临时文件夹");
    }
    std::vector<char> buffer(1 << 20);
    // ReadAt is given the offset explicitly, so it advances by what was really read; a read of 0
    // bytes ends the copy.
    for (std::uint64_t offset = 0;;) {
        const std::size_t got = original.ReadAt(offset, buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        out.write(buffer.data(), static_cast<std::streamsize>(got));
        offset += got;
    }
    // Closing flushes what the stream still buffers, so the check comes after it; a full disk may
    // show only here.
    out.close();
    if (!out) {
        throw platform::FileError("无法写入临时文件夹");
    }
}

// A path inside the private folder, with the system's own separators (LibreOffice is handed
// them on its command line).
std::string Inside(const std::string& folder, const std::string& sub,
                   const std::string& name = {}) {
    fs::path path = PathFromUtf8(folder) / sub;
    if (!name.empty()) {
        path /= name;
    }
    return Utf8FromPath(path.make_preferred());
}

// An empty path is skipped and errors are dropped, so cleanup can run on half-filled records and
// more than once without hiding the failure being reported.
void RemoveQuietly(const std::string& path) {
    if (!path.empty()) {
        std::error_code error;
        fs::remove(PathFromUtf8(path), error);
    }
}

// One .doc on the route: the original, opened and locked from the start until its result is in
// place; its copy, and the .docx the engine works on.
struct RoutedDocument {
    std::string Original;
    // Shared, so that a copy of the record placed in the held list keeps the original open after
    // the RouteDocument that made it is gone.
    std::shared_ptr<platform::DocumentFile> File;
    std::string Copy;
    // Filled only when the first conversion succeeded; Finish reads it as the engine's saved
    // result.
    std::string Docx;
    std::string Failure;  // set when it could not be made ready

    void RemoveFiles() const {
        RemoveQuietly(Copy);
        RemoveQuietly(Docx);
    }
};

// Eight draws from 36 characters between a fixed start and end, 21 characters in all. The
// generator is per thread, so applications on separate threads need no lock.
std::string RandomName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    std::string name = ".inkveil-";
    for (int i = 0; i < 8; ++i) {
        name.push_back(kLetters[pick(generator)]);
    }
    return name + ".tmp";
}

// Everything the wrappers of one application share. It has no lock, so one application's calls
// must not overlap.
class RouteState {
  public:
    RouteState(std::unique_ptr<word::Application> engine, RouteSettings settings)
        : engine_(std::move(engine)), settings_(std::move(settings)) {}
    ~RouteState() { Quit(); }

    word::Application& Engine() { return *engine_; }

    // Copies the originals into the private folder and converts them to .docx in one run.
    std::vector<RoutedDocument> MakeReady(const std::vector<std::string>& originals) {
        // One record per original, in the same order; a failure is noted in its record and the
        // others go on.
        std::vector<RoutedDocument> documents(originals.size());
        std::vector<std::string> copies;
        std::vector<std::size_t> copied;
        const std::string folder = Folder();
        for (std::size_t i = 0; i < originals.size(); ++i) {
            RoutedDocument& document = documents[i];
            document.Original = originals[i];
            // Copies are numbered because the converter names its output after the stem and needs
            // the stems to differ: a/report.doc and b/report.doc become 1.doc and 2.doc. The
            // counter never restarts, so later calls can't collide with files still in the folder.
            const std::string name = std::to_string(++counter_);
            document.Copy = Inside(folder, "in", name + ".doc");
            try {
                // What is converted is read from the file that will be replaced, which nobody
                // can change or swap meanwhile unnoticed.
                document.File = engine::OpenOriginal(document.Original);
                CopyOut(*document.File, document.Copy);
            } catch (const std::exception& failure) {
                // Lets go of the original at once, since this document goes no further.
                document.File.reset();
                RemoveQuietly(document.Copy);
                document.Copy.clear();
                document.Failure = failure.what();
                // Completes the sentence, because TakeReady puts kUntouched right behind this
                // text.
                if (!document.Failure.ends_with("。")) {
                    document.Failure += "。";
                }
                continue;
            }
            copies.push_back(document.Copy);
            copied.push_back(i);
        }
        if (!copies.empty()) {
            const auto results =
                converter_->Convert(copies, kWord97Filter, kToDocx, Inside(folder, "docx"));
            // Results follow copies, not originals, and copied maps them back. If the second of
            // three originals could not be opened, copied is {0, 2} and results[1] belongs to
            // documents[2].
            for (std::size_t k = 0; k < copied.size(); ++k) {
                RoutedDocument& document = documents[copied[k]];
                if (results[k].Output) {
                    document.Docx = *results[k].Output;
                } else {
                    document.Failure = "LibreOffice 无法把这个 .doc 文档转换为 .docx（" +
                                       results[k].Problem + "）。";
                }
                // The copy has served its purpose whether or not the conversion worked; only the
                // .docx is needed from here on.
                RemoveQuietly(document.Copy);
                document.Copy.clear();
            }
        }
        return documents;
    }

    void Prepare(const std::vector<std::string>& paths) {
        // Silent here, because TakeReady reports the absent LibreOffice for each document as it is
        // opened.
        if (settings_.Soffice.empty()) {
            return;
        }
        std::vector<std::string> wanted;
        for (const std::string& path : paths) {
            // Skips paths already prepared or listed twice, and looks into the file only after
            // those cheaper tests.
            if (!prepared_.contains(path) &&
                std::find(wanted.begin(), wanted.end(), path) == wanted.end() &&
                IsWord97File(path)) {
                wanted.push_back(path);
            }
        }
        if (wanted.empty()) {
            return;
        }
        try {
            for (RoutedDocument& document : MakeReady(wanted)) {
                // Failed records are stored as well, so opening such a document reports its
                // failure without another conversion.
                prepared_[document.Original] = std::move(document);
            }
        } catch (const word::AutomationError&) {
            // Each document meets the same failure again when it is opened.
        }
    }

    // The document's .docx, made ready before or now.
    RoutedDocument TakeReady(const std::string& path) {
        if (settings_.Soffice.empty()) {
            Fail(settings_.SaveAsDocx ? kNoLibreOfficeForDocx : kNoLibreOffice);
        }
        auto found = prepared_.find(path);
        RoutedDocument document;
        if (found != prepared_.end()) {
            // The record is used up: opening the same path again copies and converts the file
            // anew, and so sees what has been saved in between.
            document = std::move(found->second);
            prepared_.erase(found);
        } else {
            // Nothing was prepared for this path, so it costs a LibreOffice run of its own.
            document = std::move(MakeReady({path}).front());
        }
        // A failure noted in MakeReady becomes an exception only here, when its document is
        // opened.
        if (!document.Failure.empty()) {
            document.RemoveFiles();
            Fail(document.Failure + kUntouched);
        }
        return document;
    }

    void HoldSaves() { holding_ = true; }
    bool Holding() const { return holding_; }
    void Hold(RoutedDocument document) { held_.push_back(std::move(document)); }

    std::vector<std::optional<std::string>> FinishSaves() {
        // Reset before the work starts, so that later closes save at once even if Finish throws.
        holding_ = false;
        std::vector<RoutedDocument> held = std::move(held_);
        // A moved-from vector has no promised content; clearing it makes sure the next batch
        // starts empty.
        held_.clear();
        // The failures come in the order in which the documents were closed with saving, an empty
        // entry meaning success.
        return Finish(held);
    }

    // Puts the processed documents in their places: back to .doc over the originals, or as
    // .docx beside them.
    std::vector<std::optional<std::string>> Finish(const std::vector<RoutedDocument>& documents) {
        // Each entry starts out empty, which means success; index i stays with documents[i]
        // throughout.
        std::vector<std::optional<std::string>> failures(documents.size());
        if (documents.empty()) {
            return failures;
        }
        if (settings_.SaveAsDocx) {
            for (std::size_t i = 0; i < documents.size(); ++i) {
                failures[i] = PlaceBeside(documents[i]);
            }
        } else {
            std::vector<std::string> converted;
            for (const RoutedDocument& document : documents) {
                converted.push_back(document.Docx);
            }
            // One run converts the whole group back. The numbered stems carry over, so docx/1.docx
            // becomes 1.doc in the "back" folder.
            const auto results =
                converter_->Convert(converted, kDocxFilter, kToDoc, Inside(Folder(), "back"));
            for (std::size_t i = 0; i < documents.size(); ++i) {
                if (results[i].Output) {
                    failures[i] = ReplaceOriginal(documents[i], *results[i].Output);
                    RemoveQuietly(*results[i].Output);
                } else {
                    failures[i] = "LibreOffice 无法把处理结果转换回 .doc（" + results[i].Problem +
                                  "）。" + kUntouched;
                }
            }
        }
        // Reached for successes and failures alike: the working files go even when the original
        // could not be replaced.
        for (const RoutedDocument& document : documents) {
            document.RemoveFiles();
        }
        return failures;
    }

    // May run several times, from the application's Quit, its destructor and this class's
    // destructor; after the first there are no records or folder left to remove.
    void Quit() {
        if (engine_) {
            engine_->Quit();
        }
        // Dropping the records also gives up their hold on the open originals; their working files
        // go with the folder below.
        prepared_.clear();
        held_.clear();
        holding_ = false;
        if (folder_) {
            std::error_code error;
            fs::remove_all(PathFromUtf8(*folder_), error);
            folder_.reset();
            converter_.reset();
        }
    }

  private:
    // Makes the folder and the converter together on first use. MakeReady calls it before touching
    // converter_, which is null until then.
    std::string Folder() {
        if (!folder_) {
            const auto made = platform::MakePrivateFolder("inkveil-doc-");
            if (!made) {
                Fail("无法创建处理 .doc 文档所需的临时文件夹。" + std::string(kUntouched));
            }
            std::error_code error;
            for (const char* sub : {"in", "docx", "back", "profile"}) {
                fs::create_directory(PathFromUtf8(*made) / sub, error);
            }
            folder_ = Utf8FromPath(PathFromUtf8(*made));
            converter_ =
                std::make_unique<Converter>(settings_.Soffice, Inside(*folder_, "profile"));
        }
        return *folder_;
    }

    // Nothing, or why the original was left as it was.
    std::optional<std::string> ReplaceOriginal(const RoutedDocument& document,
                                               const std::string& result) {
        // Checked before the original is touched, so output of another format can't take its
        // place.
        if (!StartsWithCompoundSignature(result)) {
            return "LibreOffice 转换回的文件不是 Word 97-2003 文档。" + std::string(kUntouched);
        }
        try {
            // Replaces through the file opened in MakeReady, the same one the copy was read from.
            engine::ReplaceFileSafelyByCopyOf(*document.File, result);
        } catch (const std::exception& failure) {
            return std::string(failure.what());
        }
        return std::nullopt;
    }

    // The processed .docx under the .doc's name with .docx, beside it; never over a file.
    std::optional<std::string> PlaceBeside(const RoutedDocument& document) {
        fs::path target = PathFromUtf8(document.Original);
        // Only the last extension changes: report.v2.doc gives report.v2.docx.
        target.replace_extension(".docx");
        const std::string name = Utf8FromPath(target.filename());
        const std::string exists = "同一文件夹中已有“" + name + "”，没有覆盖它；.doc 文档未改动。";
        std::error_code error;
        // symlink_status doesn't follow links, so even a link whose target is gone counts as an
        // existing name and is left alone.
        if (fs::exists(fs::symlink_status(target, error))) {
            return exists;
        }
        // Written in the target's own folder, so the final step is a rename there and the .docx
        // name never shows a half-written file.
        const fs::path temporary = target.parent_path() / RandomName();
        fs::copy_file(PathFromUtf8(document.Docx), temporary, error);
        if (error) {
            return "无法在文档所在的文件夹中写入 .docx：" + error.message() + "。.doc 文档未改动。";
        }
        // For the exits after the copy succeeded: removes the temporary file and passes the
        // message through.
        const auto giveUp = [&](const std::string& why) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return why;
        };
        // The new file takes the original's permissions plus write access for the owner: 0444
        // becomes 0644. Failing to read or set them doesn't stop the save.
        const fs::perms permissions =
            fs::status(PathFromUtf8(document.Original), error).permissions();
        if (!error) {
            fs::permissions(temporary, permissions | fs::perms::owner_write,
                            fs::perm_options::replace, error);
        }
        // Flushed before the rename, so the final name appears only once the content has been
        // written out.
        if (!platform::FlushFile(Utf8FromPath(temporary))) {
            return giveUp("无法把 .docx 写入磁盘。.doc 文档未改动。");
        }
        switch (platform::RenameToNewName(Utf8FromPath(temporary), Utf8FromPath(target))) {
            case platform::NewNameResult::Placed:
                return std::nullopt;
            // The name was free at the first test but has been taken since; the file there is
            // kept.
            case platform::NewNameResult::Exists:
                return giveUp(exists);
            case platform::NewNameResult::Failed:
                break;
        }
        return giveUp("无法在文档所在的文件夹中创建“" + name + "”。.doc 文档未改动。");
    }

    std::unique_ptr<word::Application> engine_;
    RouteSettings settings_;
    std::optional<std::string> folder_;
    std::unique_ptr<Converter> converter_;
    unsigned counter_ = 0;
    // Keyed by the path exactly as given to Prepare; Open finds the record only under the same
    // spelling.
    std::map<std::string, RoutedDocument> prepared_;
    bool holding_ = false;
    std::vector<RoutedDocument> held_;
};

using StatePtr = std::shared_ptr<RouteState>;

// Forwards the editing calls to the engine's document, which is the converted .docx, and adds the
// way back to Close.
class RouteDocument : public word::Document {
  public:
    RouteDocument(StatePtr state, std::unique_ptr<word::Document> engineDocument,
                  RoutedDocument routed)
        : state_(std::move(state)),
          engineDocument_(std::move(engineDocument)),
          routed_(std::move(routed)) {}
    // Covers a document dropped without Close. After Close the files may belong to the held list,
    // so they must not be removed here.
    ~RouteDocument() override {
        if (!closed_) {
            routed_.RemoveFiles();
        }
    }

    std::unique_ptr<word::Sections> Sections() override { return engineDocument_->Sections(); }
    std::unique_ptr<word::Shapes> Shapes() override { return engineDocument_->Shapes(); }
    std::unique_ptr<word::InlineShapes> InlineShapes() override {
        return engineDocument_->InlineShapes();
    }
    std::unique_ptr<word::Shape> Background() override { return engineDocument_->Background(); }
    void SetPassword(const std::string& password) override {
        engineDocument_->SetPassword(password);
    }
    void Close(bool saveChanges) override {
        try {
            // The engine has to finish with the .docx before anything converts or copies it.
            engineDocument_->Close(saveChanges);
        } catch (...) {
            closed_ = true;
            routed_.RemoveFiles();
            throw;
        }
        // Set before saving, because from here Finish or the held list is in charge of the working
        // files.
        closed_ = true;
        if (!saveChanges) {
            routed_.RemoveFiles();
        } else if (state_->Holding()) {
            // While saves are held, success here means only that the .docx is written; a failure
            // of the way back shows up in FinishSaves.
            state_->Hold(routed_);
        } else if (auto failure = state_->Finish({routed_}).front()) {
            Fail(*failure);
        }
    }

  private:
    StatePtr state_;
    std::unique_ptr<word::Document> engineDocument_;
    RoutedDocument routed_;
    bool closed_ = false;
};

class RouteDocuments : public word::Documents {
  public:
    explicit RouteDocuments(StatePtr state) : state_(std::move(state)) {}
    std::unique_ptr<word::Document> Open(const std::string& fileName,
                                         const std::string& passwordDocument) override {
        // Decided by content, not extension: a .docx named .doc goes straight to the engine.
        if (!IsWord97File(fileName)) {
            return state_->Engine().Documents()->Open(fileName, passwordDocument);
        }
        RoutedDocument routed = state_->TakeReady(fileName);
        std::unique_ptr<word::Document> document;
        try {
            document = state_->Engine().Documents()->Open(routed.Docx, passwordDocument);
        } catch (const std::exception& failure) {
            // No RouteDocument exists yet to clean up, so the working files are removed here.
            routed.RemoveFiles();
            Fail("内置引擎无法打开 LibreOffice 转换出的 .docx：" + std::string(failure.what()));
        }
        return std::make_unique<RouteDocument>(state_, std::move(document), std::move(routed));
    }

  private:
    StatePtr state_;
};

class RouteApplication : public word::Application, public word::DocumentBatch {
  public:
    RouteApplication(std::unique_ptr<word::Application> engine, RouteSettings settings)
        : state_(std::make_shared<RouteState>(std::move(engine), std::move(settings))) {}
    // Quits explicitly, since documents still alive share the state and would otherwise keep the
    // folder in place.
    ~RouteApplication() override { state_->Quit(); }

    std::unique_ptr<word::Options> Options() override { return state_->Engine().Options(); }
    std::string Version() override { return state_->Engine().Version(); }
    std::string Path() override { return state_->Engine().Path(); }
    std::string StartupPath() override { return state_->Engine().StartupPath(); }
    void SetScreenUpdating(bool on) override { state_->Engine().SetScreenUpdating(on); }
    void SetDisplayAlerts(int alerts) override { state_->Engine().SetDisplayAlerts(alerts); }
    void SetAutomationSecurity(int security) override {
        state_->Engine().SetAutomationSecurity(security);
    }
    std::unique_ptr<word::Documents> Documents() override {
        return std::make_unique<RouteDocuments>(state_);
    }
    std::unique_ptr<word::Window> ActiveWindow() override {
        return state_->Engine().ActiveWindow();
    }
    std::unique_ptr<word::Selection> Selection() override { return state_->Engine().Selection(); }
    void Quit() override { state_->Quit(); }

    void Prepare(const std::vector<std::string>& paths) override { state_->Prepare(paths); }
    void HoldSaves() override { state_->HoldSaves(); }
    std::vector<std::optional<std::string>> FinishSaves() override { return state_->FinishSaves(); }

  private:
    StatePtr state_;
};

class RouteFactory : public word::ApplicationFactory {
  public:
    explicit RouteFactory(RouteSettings settings)
        : engines_(engine::MakeBuiltinEngineFactory()), settings_(std::move(settings)) {}
    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        // Each application gets its own engine and a copy of the settings, and so its own state.
        return std::make_unique<RouteApplication>(engines_->Create(progId), settings_);
    }

  private:
    std::unique_ptr<word::ApplicationFactory> engines_;
    RouteSettings settings_;
};

}  // namespace

std::string FindSoffice() {
    if (const char* setting = std::getenv("INKVEIL_SOFFICE")) {
        // Once the variable is set, the search is never used: a value that is empty or names no
        // executable gives an empty result.
        return *setting != '\0' && platform::IsExecutableFile(setting) ? std::string(setting)
                                                                       : std::string();
    }
    return platform::FindLibreOffice();
}

bool IsWord97File(const std::string& path) {
    if (!StartsWithCompoundSignature(path)) {
        return false;
    }
    const auto names = engine::CompoundFileEntryNames(path);
    if (!names) {
        return false;
    }
    // Stream names compare without regard to case, as the compound file format has them.
    const auto has = [&](std::string_view wanted) {
        return std::any_of(names->begin(), names->end(), [&](const std::string& name) {
            // Both ranges are given with their ends, so lengths must agree: "WORDDOCUMENT" matches
            // "WordDocument", "WordDocument2" doesn't.
            return std::equal(
                name.begin(), name.end(), wanted.begin(), wanted.end(), [](char a, char b) {
                    const auto lower = [](char c) {
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                    };
                    return lower(a) == lower(b);
                });
        });
    };
    // A password-encrypted .docx is a compound file too, marked by EncryptionInfo; it is left to
    // the engine, which gets the password.
    return has("WordDocument") && !has("EncryptionInfo");
}

std::unique_ptr<word::ApplicationFactory> MakeDocRouteFactory(RouteSettings settings) {
    return std::make_unique<RouteFactory>(std::move(settings));
}

}  // namespace inkveil::libreoffice
