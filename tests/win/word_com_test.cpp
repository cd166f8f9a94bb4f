// The COM adapter against the fake "Word.Application": every port call arrives as the member of
// Word's object model with arguments of the types Word expects, values come back converted, and
// failures carry the server's description.
#include "winword/word_com.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fake_word_registration.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
#include "winword/com_error.h"

namespace inkveil::testing {

using inkveil::winword::MakeWordComFactory;
using inkveil::winword::SystemErrorText;

namespace {

// The objects a test drives, all from one instance.
struct Objects {
    // Members are destroyed in reverse order: the shape goes first and the application last.
    std::unique_ptr<word::Application> application;
    std::unique_ptr<word::Document> document;
    std::unique_ptr<word::Shapes> headerShapes;
    std::unique_ptr<word::Shape> shape;
};

// Each test starts with a document open in the fake and with the second shape of its first header
// at hand. The calls of SetUp are therefore in the journal already, and tests look either at its
// beginning or at its last line.
class WordComTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counts have to be set before the lookups below: Item is checked against them, so
        // Item(2) at the end of SetUp needs the two shapes.
        FakeWordSetCount("Shapes", 2);
        FakeWordSetCount("InlineShapes", 1);
        FakeWordSetCount("ShapeRange", 1);
        objects_.application = factory_->Create(word::kWordProgId);
        objects_.document = objects_.application->Documents()->Open("Z:\\docs\\合同.doc", "");
        objects_.headerShapes =
            objects_.document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
        objects_.shape = objects_.headerShapes->Item(2);
    }

    // Reads the journal anew at each call and gives its last line, or empty text when nothing was
    // recorded. It has to be asked right after the call under test, since getters are recorded too
    // and would push that line back.
    static std::string LastCall() {
        const auto journal = FakeWordRegistration::Journal();
        return journal.empty() ? "" : journal.back();
    }

    // Declared first, so that the fake is registered before the factory is made and stays
    // registered until the objects and the factory are gone.
    FakeWordRegistration registration_;
    std::unique_ptr<word::ApplicationFactory> factory_ = MakeWordComFactory();
    Objects objects_;
};

TEST_F(WordComTest, OpeningPassesOnlyTheFileNameAndAnEmptyPassword) {
    // These lines come from SetUp alone. The leading 1 is the number of the application instance,
    // and MISSING stands for an optional argument left out. The empty password is still passed as
    // a string of its own and not left out with the three before it.
    const auto journal = FakeWordRegistration::Journal();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "1 Application create");
    EXPECT_EQ(journal[1], "1 Application.Documents get()");
    EXPECT_EQ(journal[2],
              "1 Documents.Open call(BSTR:\"Z:\\docs\\合同.doc\", MISSING, MISSING, MISSING, "
              "BSTR:\"\")");
    // Item of Sections is read as a property (get), while Item of ShapeRange in the next test is a
    // method (call); the adapter has to use the right kind for each.
    EXPECT_EQ(FakeWordRegistration::JournalLinesWith("Item").front(), "1 Sections.Item get(I4:1)");
}

// Compares the journal's text for each call, in which the type stands before the value. A true
// BOOL is -1, as COM defines it. Close takes a bool here but sends Word's save option as an I4, -1
// to save and 0 not to. Positions and sizes go as R4, even the special value wdShapeCenter.
TEST_F(WordComTest, EveryCallArrivesWithTheVariantTypesOfTheObjectModel) {
    struct Case {
        std::function<void(Objects&)> call;
        const char* expected;
    };
    // The cases run in this order on one set of objects, so some use the document after its Close
    // or the shape after its Delete. Quit stands last, as it ends the application the others need.
    // A new case goes before it.
    const Case cases[] = {
        {[](Objects& o) { o.application->Options()->SetCheckGrammarAsYouType(false); },
         "1 Options.CheckGrammarAsYouType put(BOOL:0)"},
        {[](Objects& o) { o.application->Options()->SetCheckGrammarWithSpelling(false); },
         "1 Options.CheckGrammarWithSpelling put(BOOL:0)"},
        {[](Objects& o) { o.application->Options()->SetSaveNormalPrompt(false); },
         "1 Options.SaveNormalPrompt put(BOOL:0)"},
        {[](Objects& o) { o.application->Options()->SetSuggestSpellingCorrections(true); },
         "1 Options.SuggestSpellingCorrections put(BOOL:-1)"},
        {[](Objects& o) { o.application->Options()->SetCheckSpellingAsYouType(false); },
         "1 Options.CheckSpellingAsYouType put(BOOL:0)"},
        {[](Objects& o) { o.application->SetScreenUpdating(false); },
         "1 Application.ScreenUpdating put(BOOL:0)"},
        {[](Objects& o) { o.application->SetDisplayAlerts(word::wdAlertsNone); },
         "1 Application.DisplayAlerts put(I4:0)"},
        {[](Objects& o) {
             // The enumeration's value travels as a plain I4, here 3.
             o.application->SetAutomationSecurity(word::msoAutomationSecurityForceDisable);
         },
         "1 Application.AutomationSecurity put(I4:3)"},
        {[](Objects& o) {
             // Reaching the view records the getters of ActiveWindow and View first; the put is
             // the last line and the one compared.
             o.application->ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
         },
         "1 View.SeekView put(I4:9)"},
        {[](Objects& o) { o.application->Selection()->Delete(); }, "1 Selection.Delete call()"},
        {[](Objects& o) { o.application->Selection()->ShapeRange()->SetHeight(20.25f); },
         "1 Shape.Height put(R4:20.25)"},
        {[](Objects& o) { o.document->SetPassword(""); }, "1 Document.Password put(BSTR:\"\")"},
        {[](Objects& o) { o.document->Close(true); }, "1 Document.Close call(I4:-1)"},
        {[](Objects& o) { o.document->Close(false); }, "1 Document.Close call(I4:0)"},
        {[](Objects& o) { o.document->Background()->Fill()->SetVisible(false); },
         "1 FillFormat.Visible put(BOOL:0)"},
        {[](Objects& o) { o.document->Sections()->Item(1)->Range()->Select(); },
         "1 Range.Select call()"},
        {[](Objects& o) { o.document->InlineShapes()->Item(1)->Delete(); },
         "1 InlineShape.Delete call()"},
        {[](Objects& o) {
             // Without an anchor the call ends after its eight arguments, and no MISSING is added
             // for the ninth.
             o.headerShapes->AddTextEffect(word::msoTextEffect1, "公司绝密", "宋体", 36.5f, true,
                                           false, word::wdShapeCenter, word::wdShapeCenter);
         },
         "1 Shapes.AddTextEffect call(I4:0, BSTR:\"公司绝密\", BSTR:\"宋体\", R4:36.5, BOOL:-1, "
         "BOOL:0, R4:-999995, R4:-999995)"},
        {[](Objects& o) { o.headerShapes->AddPicture("C:\\图片\\标志.png", false, true); },
         "1 Shapes.AddPicture call(BSTR:\"C:\\图片\\标志.png\", BOOL:0, BOOL:-1)"},
        {[](Objects& o) { o.shape->SetWidth(300.5f); }, "1 Shape.Width put(R4:300.5)"},
        {[](Objects& o) { o.shape->SetRotation(315.0f); }, "1 Shape.Rotation put(R4:315)"},
        {[](Objects& o) { o.shape->SetLockAspectRatio(true); },
         "1 Shape.LockAspectRatio put(BOOL:-1)"},
        {[](Objects& o) { o.shape->Select(); }, "1 Shape.Select call()"},
        {[](Objects& o) { o.shape->SetName("WordPictureWatermark80052084"); },
         "1 Shape.Name put(BSTR:\"WordPictureWatermark80052084\")"},
        {[](Objects& o) {
             // The header is kept in a local while the call runs. Its Range is a temporary that
             // lives to the end of the full statement, so the raw pointer from get() stays valid
             // throughout AddPicture, but not beyond it.
             const auto header = o.document->Sections()->Item(1)->Headers()->Item(1);
             // The anchor is the eighth argument of Word's AddPicture. The four before it, left,
             // top, width and height, are filled with MISSING to keep it in place; without an
             // anchor, as in the earlier picture case, the call stops after three.
             o.headerShapes->AddPicture("C:\\标志.png", false, true, header->Range().get());
         },
         "1 Shapes.AddPicture call(BSTR:\"C:\\标志.png\", BOOL:0, BOOL:-1, MISSING, MISSING, "
         "MISSING, MISSING, DISPATCH)"},
        {[](Objects& o) {
             const auto header = o.document->Sections()->Item(1)->Headers()->Item(2);
             // All eight arguments before the anchor are given here, so it follows directly as the
             // ninth with nothing to fill. The integer 1 and the zeros become R4, as the
             // parameters are floating point.
             o.headerShapes->AddTextEffect(word::msoTextEffect1, "机密", "黑体", 1, false, false, 0,
                                           0, header->Range().get());
         },
         "1 Shapes.AddTextEffect call(I4:0, BSTR:\"机密\", BSTR:\"黑体\", R4:1, BOOL:0, BOOL:0, "
         "R4:0, R4:0, DISPATCH)"},
        {[](Objects& o) {
             // The lookup itself is what is tested, so its result is dropped. Index 1 exists
             // because SetUp set the ShapeRange count to 1.
             o.document->Sections()->Item(1)->Headers()->Item(1)->Range()->ShapeRange()->Item(1);
         },
         "1 ShapeRange.Item call(I4:1)"},
        {[](Objects& o) { o.shape->Delete(); }, "1 Shape.Delete call()"},
        {[](Objects& o) { o.shape->Fill()->Solid(); }, "1 FillFormat.Solid call()"},
        {[](Objects& o) { o.shape->Fill()->ForeColor()->SetRGB(0x0000FF); },
         "1 ColorFormat.RGB put(I4:255)"},
        {[](Objects& o) { o.shape->Fill()->SetTransparency(0.5f); },
         "1 FillFormat.Transparency put(R4:0.5)"},
        {[](Objects& o) { o.shape->Line()->SetVisible(false); },
         "1 LineFormat.Visible put(BOOL:0)"},
        {[](Objects& o) { o.shape->TextEffect()->SetNormalizedHeight(false); },
         "1 TextEffectFormat.NormalizedHeight put(BOOL:0)"},
        {[](Objects& o) { o.shape->WrapFormat()->SetAllowOverlap(true); },
         "1 WrapFormat.AllowOverlap put(BOOL:-1)"},
        {[](Objects& o) { o.shape->WrapFormat()->SetSide(word::wdWrapLargest); },
         "1 WrapFormat.Side put(I4:3)"},
        {[](Objects& o) { o.shape->WrapFormat()->SetType(word::wdWrapNone); },
         "1 WrapFormat.Type put(I4:3)"},
        {[](Objects& o) {
             // The constant is 0 and still has to be sent as an I4; a zero is not treated as an
             // argument left out.
             o.shape->SetRelativeHorizontalPosition(word::wdRelativeHorizontalPositionMargin);
         },
         "1 Shape.RelativeHorizontalPosition put(I4:0)"},
        {[](Objects& o) {
             o.shape->SetRelativeVerticalPosition(word::wdRelativeVerticalPositionMargin);
         },
         "1 Shape.RelativeVerticalPosition put(I4:0)"},
        {[](Objects& o) { o.shape->SetLeft(word::wdShapeCenter); }, "1 Shape.Left put(R4:-999995)"},
        {[](Objects& o) { o.shape->SetTop(12.5f); }, "1 Shape.Top put(R4:12.5)"},
        {[](Objects& o) { o.shape->ScaleWidth(0.75f, true, word::msoScaleFromTopLeft); },
         "1 Shape.ScaleWidth call(R4:0.75, BOOL:-1, I4:0)"},
        {[](Objects& o) { o.shape->ScaleHeight(1.5f, false, word::msoScaleFromTopLeft); },
         "1 Shape.ScaleHeight call(R4:1.5, BOOL:0, I4:0)"},
        {[](Objects& o) { o.shape->PictureFormat()->SetBrightness(0.85f); },
         "1 PictureFormat.Brightness put(R4:0.85)"},
        {[](Objects& o) { o.shape->PictureFormat()->SetContrast(0.15f); },
         "1 PictureFormat.Contrast put(R4:0.15)"},
        {[](Objects& o) { o.shape->ZOrder(word::msoSendBehindText); }, "1 Shape.ZOrder call(I4:5)"},
        {[](Objects& o) { o.application->Quit(); }, "1 Application.Quit call()"},
    };
    // A mismatch does not end the loop, so one run shows every case that differs.
    for (const Case& c : cases) {
        c.call(objects_);
        EXPECT_EQ(LastCall(), c.expected);
    }
}

TEST_F(WordComTest, ValuesComeBackConverted) {
    // Set after SetUp has created the application. The getters below must therefore ask the server
    // when they are called; values remembered at creation would fail here.
    FakeWordSetApplication("11.0", "D:\\WPS Office\\KingSoft\\startup",
                           "D:\\金山\\Kingsoft\\office6");
    word::Application& application = *objects_.application;
    EXPECT_EQ(application.Version(), "11.0");
    EXPECT_EQ(application.StartupPath(), "D:\\WPS Office\\KingSoft\\startup");
    EXPECT_EQ(application.Path(), "D:\\金山\\Kingsoft\\office6");
    // Path was the last getter called, so this also shows that reading a value is a property get
    // without arguments.
    EXPECT_EQ(LastCall(), "1 Application.Path get()");

    // Section and page setup are held in locals, so the values below are read from the same
    // objects without a new walk from the document.
    const auto section = objects_.document->Sections()->Item(1);
    const auto page = section->PageSetup();
    EXPECT_FLOAT_EQ(page->TopMargin(), 72.0f);
    EXPECT_FLOAT_EQ(page->HeaderDistance(), 42.5f);
    EXPECT_FLOAT_EQ(page->PageWidth(), 595.25f);
    EXPECT_FLOAT_EQ(page->PageHeight(), 841.75f);
    EXPECT_EQ(objects_.document->Sections()->Count(), 1);
    EXPECT_EQ(section->Headers()->Count(), 3);
    // Exists gives true and LinkToPrevious false, so both values of a COM BOOL are converted once:
    // -1 to true and 0 to false.
    EXPECT_TRUE(section->Headers()->Item(3)->Exists());
    EXPECT_FALSE(section->Headers()->Item(3)->LinkToPrevious());
    EXPECT_EQ(LastCall(), "1 HeaderFooter.LinkToPrevious get()");
    // The 1 here and the 2 for the header's shapes further down are the counts set in SetUp. The
    // two collections are reached by different ways and must not be mixed up.
    EXPECT_EQ(section->Headers()->Item(1)->Range()->ShapeRange()->Count(), 1);
    EXPECT_EQ(LastCall(), "1 ShapeRange.Count get()");
    EXPECT_EQ(objects_.shape->Name(), "图片 1");
    EXPECT_EQ(objects_.shape->WrapFormat()->Type(), word::wdWrapNone);
    EXPECT_EQ(objects_.headerShapes->Count(), 2);
    EXPECT_EQ(objects_.shape->Type(), word::msoPicture);
    EXPECT_FLOAT_EQ(objects_.shape->Height(), 100.0f);
    EXPECT_EQ(objects_.document->InlineShapes()->Item(1)->Type(), word::wdInlineShapePicture);
}

TEST_F(WordComTest, AFailingCallCarriesTheServersDescriptionOrTheSystemsText) {
    // The number says which call of that member fails. SetUp has already made the first Open, so
    // the one below is the second; Document.Close has not been called yet, so its first call
    // fails.
    FakeWordFailCall("Documents.Open", 2, "密码不正确，Word 无法打开文档。", DISP_E_EXCEPTION);
    // With no description from the server, the error's text has to come from the system's message
    // for the code.
    FakeWordFailCall("Document.Close", 1, nullptr, E_ACCESSDENIED);
    const auto documents = objects_.application->Documents();
    try {
        documents->Open("Z:\\docs\\locked.doc", "");
        ADD_FAILURE() << "the open did not fail";
    } catch (const word::AutomationError& error) {
        // The server's text arrives unchanged, converted to UTF-8 and with nothing put before or
        // after it.
        EXPECT_STREQ(error.what(), "密码不正确，Word 无法打开文档。");
    }
    try {
        objects_.document->Close(true);
        ADD_FAILURE() << "the close did not fail";
    } catch (const word::AutomationError& error) {
        EXPECT_EQ(error.what(), SystemErrorText(E_ACCESSDENIED));
        // Windows ends its system messages with a line break, which must be cut off for a text
        // shown on one line. The next check makes sure that more than blanks is left.
        EXPECT_EQ(std::string(error.what()).find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find_first_not_of(' '), std::string::npos);
    }
    // Item is 1-based and checked: the third of two shapes does not exist.
    EXPECT_THROW(objects_.headerShapes->Item(3), word::AutomationError);
    // With two shapes the valid indexes are 1 and 2, so this tests the lower end and the line
    // above the upper one.
    EXPECT_THROW(objects_.headerShapes->Item(0), word::AutomationError);
}

TEST_F(WordComTest, EveryObjectIsReleased) {
    // Lets go of everything SetUp opened, so that the count at the end covers just the objects
    // made below. The factory stays alive, which means it may not hold on to an object of the
    // server either.
    objects_ = Objects{};
    // The application and its Documents are temporaries, released at the end of this statement.
    // The document has to go on working without them, as the next calls show.
    auto document = factory_->Create(word::kWordProgId)->Documents()->Open("Z:\\b.doc", "");
    document->Sections()->Item(1)->Headers()->Item(2)->Shapes()->AddTextEffect(
        0, "x", "y", 1.0f, false, false, 0.0f, 0.0f);
    EXPECT_GT(FakeWordLiveObjects(), 0);
    document->Close(true);
    // Close ends the document in Word but does not release the COM object; that happens when the
    // pointer is reset.
    EXPECT_GT(FakeWordLiveObjects(), 0);
    // The document held on to nothing else once it is released.
    document.reset();
    // An exact zero: one reference too many, on any object passed on the way to AddTextEffect,
    // would leave the count above it.
    EXPECT_EQ(FakeWordLiveObjects(), 0);
}

// Not a fixture test, because the fixture would register the fake. Making the factory succeeds
// without a word processor; the error comes from Create, when the program name is looked up.
TEST(WordComFactory, WithoutARegisteredWordProcessorSaysSo) {
    FakeWordRegistration::Unregister();
    const auto factory = MakeWordComFactory();
    try {
        factory->Create(word::kWordProgId);
        ADD_FAILURE() << "an application was made";
    } catch (const word::AutomationError& error) {
        const std::string text = error.what();
        // The message has to say that it is not installed, which is what the Chinese text means,
        // and to name the program that was looked for.
        EXPECT_NE(text.find("没有安装"), std::string::npos) << text;
        EXPECT_NE(text.find("Word.Application"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace inkveil::testing
