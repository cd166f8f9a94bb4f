// The window's engines on Windows: each document goes to the engine of its kind, the word
// processor is made only for a .doc and gets the run's settings, a .doc without one fails alone,
// and the start-up checks see the word processor's folders and the built-in engine's version.
// Two recording stand-ins play the built-in engine and the word processor.
#include <gtest/gtest.h>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/document_engines.h"
#include "app/word_probe.h"
#include "fakes/recording_word.h"
#include "window_fixture.h"

namespace inkveil::testing {

using inkveil::app::IsLegacyDocument;
using inkveil::app::kLegacyNeedsWordProcessor;
using inkveil::app::kLegacyNoticeText;
using inkveil::app::MakeDocumentEngines;
using inkveil::app::NoticeLegacyDocumentsOnce;
using inkveil::app::ProbeWordProcessor;
using inkveil::app::WordProbeResult;
using inkveil::app::WordProcessorMaker;

namespace {

// Tells the kinds apart by name, as the recorded documents have no files whose content could be
// read. "b.doc" passes; "a.docx" does not, since its last four characters are "docx".
bool EndsWithDoc(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".doc") == 0;
}

// Each recorder knows one document and logs the calls it receives as text, so the tests can tell
// which engine a call reached and in what order.
class DocumentEnginesTest : public ::testing::Test {
  protected:
    DocumentEnginesTest() {
        builtin_.Documents["a.docx"];
        wordProcessor_.Documents["b.doc"];
        wordProcessor_.Path = "C:\\Program Files\\Kingsoft\\WPS Office\\office6";
    }

    // An empty maker means that no word processor is installed. The factories share the fixture's
    // recorders, so the tests can read them after the application has done its work.
    std::unique_ptr<word::ApplicationFactory> Engines(bool wordProcessorInstalled) {
        WordProcessorMaker maker;
        if (wordProcessorInstalled) {
            maker = [this] { return std::make_unique<FakeFactory>(wordProcessor_); };
        }
        return MakeDocumentEngines(std::make_unique<FakeFactory>(builtin_), maker, EndsWithDoc);
    }

    Recorder builtin_;
    Recorder wordProcessor_;
};

TEST_F(DocumentEnginesTest, EachDocumentGoesToItsEngineAndTheWordProcessorGetsTheRunsSettings) {
    const auto engines = Engines(true);
    const auto application = engines->Create(word::kWordProgId);
    // These settings are made before any document is open. The built-in engine gets them, and they
    // must also reach the word processor, which does not exist yet.
    application->Options()->SetCheckSpellingAsYouType(false);
    application->SetScreenUpdating(false);
    application->SetAutomationSecurity(3);
    application->SetDisplayAlerts(0);
    EXPECT_EQ(wordProcessor_.InstancesCreated, 0);  // not for .docx documents

    // The window and selection are those of the engine that opened the last document.
    application->Documents()->Open("a.docx", "")->Close(true);
    // The three SeekView values differ so that each call can be traced to the engine that received
    // it.
    application->ActiveWindow()->View()->SetSeekView(1);
    EXPECT_EQ(wordProcessor_.InstancesCreated, 0);
    EXPECT_EQ(builtin_.CountOf("Documents.Open(a.docx, )"), 1);

    // The first .doc brings the word processor into being, and the window and selection follow it
    // there. Opening a.docx afterwards moves them back to the built-in engine.
    application->Documents()->Open("b.doc", "")->Close(true);
    application->ActiveWindow()->View()->SetSeekView(2);
    application->Selection();
    application->Documents()->Open("a.docx", "");
    application->ActiveWindow()->View()->SetSeekView(3);
    EXPECT_EQ(builtin_.CountOf("ActiveWindow.View.SeekView = 1"), 1);
    EXPECT_EQ(wordProcessor_.CountOf("ActiveWindow.View.SeekView = 2"), 1);
    EXPECT_EQ(wordProcessor_.CountOf("Application.Selection"), 1);
    EXPECT_EQ(builtin_.CountOf("ActiveWindow.View.SeekView = 3"), 1);
    // Still one instance: returning to a .docx neither replaces the word processor nor makes a
    // second.
    EXPECT_EQ(wordProcessor_.InstancesCreated, 1);
    EXPECT_EQ(builtin_.CountOf("Documents.Open(b.doc, )"), 0);
    EXPECT_EQ(wordProcessor_.CountOf("Documents.Open(a.docx, )"), 0);
    // Everything set before the word processor was made, and before its document.
    const int open = wordProcessor_.IndexOf("Documents.Open(b.doc, )");
    // The index is negative when the call was never recorded; the comparisons below need a real
    // position.
    ASSERT_GE(open, 0);
    for (const char* setting :
         {"Application.Options.CheckSpellingAsYouType = false",
          "Application.ScreenUpdating = false", "Application.AutomationSecurity = 3",
          "Application.DisplayAlerts = 0"}) {
        const int at = wordProcessor_.IndexOf(setting);
        // The test for at >= 0 matters: a missing setting gives a negative index, which would also
        // count as being before the document.
        EXPECT_TRUE(at >= 0 && at < open) << setting;
        EXPECT_EQ(builtin_.CountOf(setting), 1) << setting;
    }
    EXPECT_EQ(wordProcessor_.CountOf("Document.Close(true)"), 1);

    // Quitting has to reach both engines, as the word processor was started along the way.
    application->Quit();
    EXPECT_EQ(builtin_.CountOf("Application.Quit"), 1);
    EXPECT_EQ(wordProcessor_.CountOf("Application.Quit"), 1);
}

TEST_F(DocumentEnginesTest, ADocWithoutWordProcessorFailsAloneWithItsMessage) {
    const auto engines = Engines(false);
    const auto application = engines->Create(word::kWordProgId);
    try {
        application->Documents()->Open("b.doc", "");
        ADD_FAILURE() << "a .doc opened without a word processor";
    } catch (const word::AutomationError& error) {
        EXPECT_STREQ(error.what(), kLegacyNeedsWordProcessor);
    }
    // The same application object goes on serving .docx documents after the failure.
    EXPECT_NO_THROW(application->Documents()->Open("a.docx", "")->Close(true));
    EXPECT_EQ(builtin_.CountOf("Documents.Open(a.docx, )"), 1);
    // The .doc must not be handed to the built-in engine as a fallback.
    EXPECT_EQ(builtin_.CountOf("Documents.Open(b.doc, )"), 0);
}

TEST_F(DocumentEnginesTest, TheStartUpChecksSeeTheWordProcessorsFoldersAndTheEnginesVersion) {
    wordProcessor_.Version = "11.0";  // an old word processor: .docx are the engine's all the same
    // Answers no to each key it is asked about, so a positive finding has to come from the
    // application itself.
    const auto noKey = [](const std::string&) { return false; };
    {
        // The factory is a temporary that is gone after this statement, so the application must be
        // able to live without it.
        const auto application = Engines(true)->Create(word::kWordProgId);
        const WordProbeResult found = ProbeWordProcessor(*application, noKey);
        EXPECT_TRUE(found.DocxSupported);
        EXPECT_TRUE(found.InstancePerDocument);
        EXPECT_EQ(found.PageDigit, '1');
    }
    const auto application = Engines(false)->Create(word::kWordProgId);
    const WordProbeResult found = ProbeWordProcessor(*application, noKey);
    EXPECT_TRUE(found.DocxSupported);
    // The built-in engine is the same as in the first probe; the missing word processor makes the
    // difference.
    EXPECT_FALSE(found.InstancePerDocument);
    EXPECT_EQ(wordProcessor_.InstancesCreated, 1);  // only for the first probe
}

TEST(LegacyDocuments, TheNoticeIsShownOncePerSettingsStore) {
    QTemporaryDir folder;
    // A file in a temporary folder keeps the test away from the user's own settings.
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ScriptedDialogs dialogs;
    NoticeLegacyDocumentsOnce(settings, dialogs, nullptr);
    NoticeLegacyDocumentsOnce(settings, dialogs, nullptr);
    ASSERT_EQ(dialogs.Informed.size(), 1);
    EXPECT_EQ(dialogs.Informed[0], QString::fromUtf8(kLegacyNoticeText));
    // A second object over the same file shows that the mark is kept in the store and not in the
    // first object. Qt shares the contents between such objects within a process, so no sync is
    // needed in between.
    QSettings again(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    NoticeLegacyDocumentsOnce(again, dialogs, nullptr);
    EXPECT_EQ(dialogs.Informed.size(), 1);
}

TEST(LegacyDocuments, AreToldByTheirContentNotTheirName) {
    QTemporaryDir folder;
    // The file is closed when the lambda returns, so its bytes are written before the check opens
    // it.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder.filePath(QString::fromUtf8(name)).toStdString();
    };
    // Eight leading bytes and the four letters of "rest" make up the 12.
    const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
    EXPECT_TRUE(IsLegacyDocument(write("旧文档.doc", compound)));
    EXPECT_TRUE(IsLegacyDocument(write("misnamed.docx", compound)));
    // The name says .doc, but the first bytes are different ones, so the content decides.
    EXPECT_FALSE(IsLegacyDocument(write("new.doc", QByteArray("PK\x03\x04", 4))));
    // A file that ends after two matching bytes is not a match, and a file that cannot be found
    // gives false and not an exception.
    EXPECT_FALSE(IsLegacyDocument(write("short.doc", QByteArray("\xD0\xCF", 2))));
    EXPECT_FALSE(IsLegacyDocument(folder.filePath(QStringLiteral("missing.doc")).toStdString()));
}

}  // namespace
}  // namespace inkveil::testing
