// The text and picture watermarks as the operations make them through the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/docx_fixture.h"
#include "engine/text/text_measure.h"
#include "watermark/document_pass.h"

namespace inkveil::testing {

using inkveil::engine::FaceFileFor;
using inkveil::engine::MeasureText;
using inkveil::engine::TextExtent;

namespace {

// Runs one operation on the file in place, from opening to saving, with an application of its own,
// so that a test can then examine the written package. Tests that need sizes, errors or several
// insertions from the engine itself open the document directly instead. An AutomationError is let
// out to the caller, which the thread test relies on to count failures.
void Apply(const std::string& path, const JobSettings& settings) {
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    ApplyOperation(*application, *document, settings);
    document->SetPassword("");
    document->Close(true);
}

// pugixml compares prefixes such as v: or w: as plain parts of the name, so no namespaces are
// registered. Without a match the result is a null node, whose attributes read as empty strings: a
// later comparison fails instead of crashing. The node points into xml and must not outlive it.
pugi::xml_node Find(const pugi::xml_document& xml, const char* xpath) {
    return xml.select_node(xpath).node();
}

// A one-section document on a 600 x 800 point page with a header holding one line of text.
void WriteDocument(const std::string& path, const std::string& sectPrExtra = "") {
    // Measures are in twentieths of a point: 12000 / 20 = 600 wide, 16000 / 20 = 800 high, margins
    // 1440 / 20 = 72. That leaves 600 - 144 = 456 by 800 - 144 = 656 points between the margins,
    // which the automatic picture size depends on. The extra references come before w:pgSz, as the
    // schema's order asks, and bring w:titlePg with them, without which Word shows no separate
    // first-page header.
    DocxBuilder()
        .Body(
            "<w:p><w:r><w:t>正文</w:t></w:r></w:p><w:sectPr><w:headerReference "
            "w:type=\"default\" r:id=\"rIdH\"/>" +
            sectPrExtra +
            "<w:pgSz w:w=\"12000\" w:h=\"16000\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
            "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/>" +
            (sectPrExtra.empty() ? "" : "<w:titlePg/>") + "</w:sectPr>")
        .Header("header1.xml", "rIdH", "<w:p><w:r><w:t>页眉</w:t></w:r></w:p>")
        .Write(path);
}

TEST(TextWatermarkTest, IsVmlWordArtCentredInTheHeadersFirstParagraph) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteDocument(path);
    // Just the operation and the colour are set. The text, font, opacity and rotation expected
    // below are what a job gets when its settings leave them alone.
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    // The three bytes are alike, so the expected #C0C0C0 does not depend on which end holds red.
    settings.TextColor = 12632256;  // C0C0C0
    Apply(path, settings);

    pugi::xml_document header;
    // load_string parses a copy of its own, so the temporary package and its text may go at the
    // end of the statement.
    header.load_string(ReadZip(path)["word/header1.xml"].c_str());
    EXPECT_EQ(header.select_nodes("//w:p").size(), 1u);  // the header gains no line
    EXPECT_TRUE(Find(header, "//w:p/w:r/w:t[text()='页眉']"));
    const pugi::xml_node type = Find(header, "//v:shapetype[@o:spt='136']");
    EXPECT_STREQ(type.child("v:textpath").attribute("on").value(), "t");
    EXPECT_STREQ(type.child("v:textpath").attribute("fitshape").value(), "t");
    const pugi::xml_node shape = Find(header, "//w:p/w:r/w:pict/v:shape");
    // A VML shape names its shapetype by "#" and the id. If the two differed, the shape would lose
    // the text path settings checked above.
    EXPECT_STREQ(shape.attribute("type").value(),
                 (std::string("#") + type.attribute("id").value()).c_str());
    EXPECT_STREQ(shape.attribute("fillcolor").value(), "#C0C0C0");
    EXPECT_STREQ(shape.attribute("stroked").value(), "f");
    EXPECT_STREQ(shape.child("v:fill").attribute("opacity").value(), "0.5");
    EXPECT_STREQ(shape.child("v:textpath").attribute("string").value(), "公司绝密");
    // The font size is nominal: with fitshape on, the text is stretched to the shape's box, so the
    // width and height decide how large it looks.
    EXPECT_STREQ(shape.child("v:textpath").attribute("style").value(),
                 "font-family:\"宋体\";font-size:1pt");
    const std::string style = shape.attribute("style").value();
    // Looked up one by one, so the order of the properties in the style is free. "z-index:-"
    // accepts any negative value, which puts the shape behind the text; 315 degrees clockwise is a
    // tilt of 45 degrees upwards.
    for (const char* property :
         {"position:absolute", "rotation:315", "mso-position-horizontal:center",
          "mso-position-horizontal-relative:margin", "mso-position-vertical:center",
          "mso-position-vertical-relative:margin", "z-index:-"}) {
        EXPECT_NE(style.find(property), std::string::npos) << property << " in " << style;
    }
}

TEST(TextWatermarkTest, LockedAspectRatioKeepsTheNaturalProportion) {
    ScratchFolder folder;
    WriteDocument(folder.Path("a.docx"));
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    auto shape = document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddTextEffect(
        word::msoTextEffect1, "Confidential", "Arial", 1, false, false, 0, 0);
    // The size the engine gives the shape from its text alone, kept as the reference for the
    // ratios below.
    const float naturalWidth = shape->Width();
    const float naturalHeight = shape->Height();
    ASSERT_GT(naturalWidth, naturalHeight);  // one line of twelve letters at 1 pt
    EXPECT_LT(naturalWidth, 12.0f);

    shape->SetHeight(50);  // not locked yet: only the height changes
    EXPECT_FLOAT_EQ(shape->Width(), naturalWidth);
    // The natural height has to come back before the lock. Locking at a height of 50 with the
    // natural width would leave a distorted shape as the one whose proportion is kept.
    shape->SetHeight(naturalHeight);
    shape->SetLockAspectRatio(true);
    shape->SetHeight(800);
    // Once locked, either side drives the other: a height of 800 multiplies the width by 800 /
    // naturalHeight, and a width of 300 then brings the height down in the same ratio. The
    // tolerance covers float rounding.
    EXPECT_NEAR(shape->Width(), naturalWidth * 800 / naturalHeight, 0.01);
    shape->SetWidth(300);
    EXPECT_FLOAT_EQ(shape->Width(), 300);
    EXPECT_NEAR(shape->Height(), 300 * naturalHeight / naturalWidth, 0.01);
    // A width of zero is refused with an error, as is a picture adjustment on WordArt, which holds
    // no picture.
    EXPECT_THROW(shape->SetWidth(0), word::AutomationError);
    EXPECT_THROW(shape->PictureFormat()->SetBrightness(0.5f), word::AutomationError);
}

// Word's natural WordArt box: the text's advance by the font size; lines stack by the font
// size. (Ascent plus descent would make every glyph come out taller than Word draws it.)
TEST(TextWatermarkTest, TheNaturalBoxIsTheAdvanceByTheFontSize) {
    ScratchFolder folder;
    WriteDocument(folder.Path("a.docx"));
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    auto shapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
    struct Case {
        const char* text;
        double lines;
    };
    // "\r\n" has to count as one break: "A\r\nB\nC" is three lines and 3 * 36 = 108 points high,
    // where counting both characters would make it four lines and 144.
    for (const Case& c : {Case{"机密", 1}, Case{"Confidential", 1}, Case{"公司\n绝密文件", 2},
                          Case{"A\r\nB\nC", 3}}) {
        auto shape =
            shapes->AddTextEffect(word::msoTextEffect1, c.text, "宋体", 36, false, false, 0, 0);
        EXPECT_FLOAT_EQ(shape->Height(), static_cast<float>(36 * c.lines)) << c.text;
        // The second line has four characters against two in the first, so it alone sets the width
        // of the box.
        if (c.lines == 2) {  // as wide as its longer line
            EXPECT_NEAR(shape->Width(), MeasureText("绝密文件", "宋体", 36, false, false).Width,
                        0.01);
        }
    }
    // At 1 pt the height is exactly 1, the font size. The measured width is taken over, but the
    // measured height is not.
    const auto chinese =
        shapes->AddTextEffect(word::msoTextEffect1, "机密", "宋体", 1, false, false, 0, 0);
    const TextExtent measured = MeasureText("机密", "宋体", 1, false, false);
    EXPECT_FLOAT_EQ(chinese->Width(), static_cast<float>(measured.Width));
    EXPECT_FLOAT_EQ(chinese->Height(), 1.0f);
}

TEST(TextWatermarkTest, TextThatXmlCannotHoldIsLeftOut) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteDocument(path);
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    // U+0001 is not allowed in XML 1.0 and is dropped without a trace. The last three bytes cannot
    // form valid UTF-8: FF occurs in no sequence, C0 could only start an overlong one, and AF is a
    // continuation byte with no lead. They become one U+FFFD apiece.
    settings.WatermarkText = "机\x01密\xFF\xC0\xAF";  // a control character, malformed UTF-8
    // The family name is written in quotes inside a style list, where a quote would end the name
    // and a semicolon the property. Both characters are removed, leaving BadFont.
    settings.FontName = "Bad\";Font";
    Apply(path, settings);

    pugi::xml_document header;
    // Asserted because malformed markup would leave nothing useful to search in the checks below.
    ASSERT_TRUE(header.load_string(ReadZip(path)["word/header1.xml"].c_str()));
    const pugi::xml_node textpath = Find(header, "//v:shape/v:textpath");
    EXPECT_STREQ(textpath.attribute("string").value(), "机密\uFFFD\uFFFD\uFFFD");
    EXPECT_STREQ(textpath.attribute("style").value(), "font-family:\"BadFont\";font-size:1pt");
}

TEST(TextMeasureTest, AMissingFamilyFallsBackToAFaceWithTheTextsCharacters) {
    const auto face = FaceFileFor("公司绝密", "宋体", false, false);
    // The figures below hold for a face with full-width characters. Which face is found depends on
    // the fonts installed, so without a fitting one the test is skipped, not failed.
    if (!face || face->find("CJK") == std::string::npos) {
        GTEST_SKIP() << "no CJK face installed (fonts-noto-cjk)";
    }
    const TextExtent extent = MeasureText("公司绝密", "宋体", 10, false, false);
    EXPECT_DOUBLE_EQ(extent.Width, 40);  // four full-width characters of one em
    // The measured height exceeds the font size of 10, which is why it cannot stand in for the
    // height of a WordArt line.
    EXPECT_GT(extent.Height, 10);
}

// The workers of a batch measure at once, most often texts measured before: each gets what one
// measure alone gets, also for texts first measured while the others look theirs up.
TEST(TextMeasureTest, MeasuresOnManyThreadsAtOnceAgreeWithOneAlone) {
    const std::vector<std::string> texts{"机密", "内部资料 Confidential", "草稿", "第 12 页"};
    std::vector<TextExtent> alone;
    // The expected values come from this one thread before the others start, so the workers'
    // results have something fixed to be compared with.
    for (const std::string& text : texts) {
        alone.push_back(MeasureText(text, "宋体", 36, false, false));
    }
    // Sized before the threads start and not resized afterwards. A thread appends to its own inner
    // vector alone, so the results need no lock.
    std::vector<std::vector<TextExtent>> seen(8);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all eight, and
        // the checks after it read finished results.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t) {
            // t is captured by value because the loop changes it while earlier threads run. The
            // rest is shared by reference and outlives the threads.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 200; ++round) {
                    // The offset by t spreads the threads over the texts: in round 0 thread 0
                    // measures texts[0] and thread 5 measures texts[5 % 4 = 1].
                    const std::size_t k = (t + static_cast<std::size_t>(round)) % texts.size();
                    seen[t].push_back(MeasureText(texts[k], "宋体", 36, false, false));
                    // A text new to the process now and then, so that the shared look-ups
                    // meet a measure under way.
                    if (round % 50 == 0) {
                        // Rounds stay below 1000, so the number is unique to a thread and round:
                        // thread 3 in round 50 measures the text ending in 3050. This happens in
                        // rounds 0, 50, 100 and 150.
                        MeasureText("新" + std::to_string(t * 1000 + round), "宋体", 36, false,
                                    false);
                    }
                }
            });
        }
    }
    for (std::size_t t = 0; t < seen.size(); ++t) {
        for (std::size_t round = 0; round < seen[t].size(); ++round) {
            // The same formula as in the threads. One result is appended per round, so the
            // position in seen[t] is the round it came from.
            const std::size_t k = (t + round) % texts.size();
            EXPECT_DOUBLE_EQ(seen[t][round].Width, alone[k].Width) << texts[k];
            EXPECT_DOUBLE_EQ(seen[t][round].Height, alone[k].Height) << texts[k];
        }
    }
}

// A GIF header: 300 x 150 pixels, shown at 96 dpi as 225 x 112.5 points.
// A GIF of 300 x 150 pixels, or of the given size with as many bytes of padding.
std::string WriteGif(const std::string& path, unsigned width = 300, unsigned height = 150,
                     std::size_t padding = 20) {
    // Sizes are 16-bit, low byte first: 300 is hex 012C and becomes 2C 01, 150 becomes 96 00.
    // Values above 65535 would lose their upper bits.
    const char header[] = {'G',
                           'I',
                           'F',
                           '8',
                           '9',
                           'a',
                           static_cast<char>(width & 0xFF),
                           static_cast<char>(width >> 8),
                           static_cast<char>(height & 0xFF),
                           static_cast<char>(height >> 8),
                           '\x80',
                           '\0',
                           '\0'};
    // sizeof counts all 13 bytes, zero bytes included, where a C string would stop early. The
    // padding changes the file's length: 20 gives 33 bytes, 30 gives 43.
    std::ofstream(path, std::ios::binary)
        << std::string(header, sizeof header) << std::string(padding, '\0');
    return path;
}

// Word's own picture watermark: a VML picture named WordPictureWatermark..., washed out with
// Word's gain and black level, centred on the margins behind the text, in a content control of
// the gallery "Watermarks" around the header's paragraph.
TEST(PictureWatermarkTest, IsWordsVmlPictureWatermarkInEveryHeaderThatShows) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // The first page and the other pages share one header part here: it gets one picture.
    WriteDocument(path, "<w:headerReference w:type=\"first\" r:id=\"rIdH\"/>");
    JobSettings settings;
    settings.Operation = Operation::AddPictureWatermark;
    settings.PicturePath = WriteGif(folder.Path("logo.gif"));
    settings.ScaleChoice = 6;  // 50 %
    Apply(path, settings);

    auto parts = ReadZip(path);
    EXPECT_EQ(parts.count("word/media/image1.gif"), 1u);
    EXPECT_EQ(parts.count("word/media/image2.gif"), 0u);  // one media part for both headers
    EXPECT_NE(parts["[Content_Types].xml"].find("Extension=\"gif\" ContentType=\"image/gif\""),
              std::string::npos);
    EXPECT_NE(parts["word/_rels/header1.xml.rels"].find("Target=\"media/image1.gif\""),
              std::string::npos);
    pugi::xml_document header;
    header.load_string(parts["word/header1.xml"].c_str());
    // The path starts at the root and names each step, so it also proves that the content control
    // sits directly in the header and encloses the whole paragraph.
    const auto shapes = header.select_nodes(
        "/w:hdr/w:sdt[w:sdtPr/w:docPartObj/w:docPartGallery/@w:val='Watermarks']/w:sdtContent/"
        "w:p/w:r/w:pict/v:shape");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(Find(header, "//w:sdt//w:p/w:r/w:t[text()='页眉']"));  // the header text stays
    const pugi::xml_node shape = shapes[0].node();
    // rfind from position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the id free.
    EXPECT_EQ(std::string(shape.attribute("id").value()).rfind("WordPictureWatermark", 0), 0u);
    EXPECT_STREQ(shape.attribute("type").value(), "#_x0000_t75");
    EXPECT_STREQ(shape.attribute("o:allowincell").value(), "f");
    EXPECT_TRUE(Find(header, "//v:shapetype[@id='_x0000_t75'][@o:spt='75']"));
    const std::string style = shape.attribute("style").value();
    // 300 x 150 pixels at 96 dpi are 225 x 112.5 points, and half of that is 112.5 x 56.25.
    for (const char* property :
         {"position:absolute", "width:112.5pt", "height:56.25pt", "mso-position-horizontal:center",
          "mso-position-horizontal-relative:margin", "mso-position-vertical:center",
          "mso-position-vertical-relative:margin", "z-index:-"}) {
        EXPECT_NE(style.find(property), std::string::npos) << property << " in " << style;
    }
    const pugi::xml_node image = shape.child("v:imagedata");
    EXPECT_STREQ(image.attribute("o:title").value(), "logo");
    // The suffix f in VML marks 65536ths: 0.3 * 65536 = 19660.8 rounds to 19661, and 0.35 * 65536
    // = 22937.6 rounds to 22938.
    EXPECT_STREQ(image.attribute("gain").value(), "19661f");
    EXPECT_STREQ(image.attribute("blacklevel").value(), "22938f");
    // The id the picture refers to must be defined in the header's own relationships, or the image
    // could not be resolved.
    EXPECT_NE(parts["word/_rels/header1.xml.rels"].find(std::string("Id=\"") +
                                                        image.attribute("r:id").value() + "\""),
              std::string::npos);
}

TEST(PictureWatermarkTest, WithoutWashoutNoAdjustmentAndTheFreeAreaDecidesTheSize) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    WriteDocument(path);
    JobSettings settings;
    settings.Operation = Operation::AddPictureWatermark;
    settings.PicturePath = WriteGif(folder.Path("logo.gif"));
    settings.Washout = false;
    Apply(path, settings);  // automatic scale: height 656, then width 456 decides

    pugi::xml_document header;
    header.load_string(ReadZip(path)["word/header1.xml"].c_str());
    const pugi::xml_node shape = Find(header, "//v:shape[v:imagedata]");
    // These two would also hold for a shape that was not found. The style check below rules that
    // out, since a null node has an empty style.
    EXPECT_FALSE(shape.child("v:imagedata").attribute("gain"));
    EXPECT_FALSE(shape.child("v:imagedata").attribute("blacklevel"));
    const std::string style = shape.attribute("style").value();
    // The picture is twice as wide as high. A height of 656 would need a width of 1312, more than
    // the 456 available, so the width becomes 456 and the height 228.
    EXPECT_NE(style.find("width:456pt;height:228pt"), std::string::npos) << style;
}

TEST(PictureWatermarkTest, AMissingOrUnreadableImageFailsClearly) {
    ScratchFolder folder;
    WriteDocument(folder.Path("a.docx"));
    std::ofstream(folder.Path("bad.png")) << "not an image";
    auto application = NewApplication();
    auto document = application->Documents()->Open(folder.Path("a.docx"), "");
    auto shapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
    // Two ways to fail, no such file and a file that is no image, have to end in the same kind of
    // error, with a message that names the file.
    for (const char* file : {"missing.png", "bad.png"}) {
        try {
            shapes->AddPicture(folder.Path(file), false, true);
            ADD_FAILURE() << file;
        } catch (const word::AutomationError& error) {
            EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
        }
    }
    // A failed insertion leaves no half-made shape in the header.
    EXPECT_EQ(shapes->Count(), 0);
}

TEST(PictureWatermarkTest, APictureFileChangedBetweenDocumentsIsReadAgain) {
    ScratchFolder folder;
    const std::string picture = WriteGif(folder.Path("logo.gif"));
    // One application serves all the documents here, so a picture remembered from an earlier
    // document would show up as a wrong width or wrong bytes.
    auto application = NewApplication();
    const auto insert = [&](const std::string& name) {
        WriteDocument(folder.Path(name));
        auto document = application->Documents()->Open(folder.Path(name), "");
        auto shape = document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddPicture(
            picture, false, true);
        const float width = shape->Width();
        document->Close(true);
        return width;
    };
    EXPECT_FLOAT_EQ(insert("a.docx"), 225);  // 300 px at 96 dpi
    // Same path, other content: 200 pixels * 72 / 96 = 150 points, and the file grows from 33 to
    // 43 bytes.
    WriteGif(picture, 200, 100, 30);
    EXPECT_FLOAT_EQ(insert("b.docx"), 150);
    EXPECT_EQ(ReadZip(folder.Path("b.docx"))["word/media/image1.gif"], ReadFile(picture));
    // Within one document every insertion is of the picture it embedded, as it was read then.
    {
        WriteDocument(folder.Path("d.docx"));
        auto document = application->Documents()->Open(folder.Path("d.docx"), "");
        auto shapes = document->Sections()->Item(1)->Headers()->Item(1)->Shapes();
        EXPECT_FLOAT_EQ(shapes->AddPicture(picture, false, true)->Width(), 150);
        const std::string embedded = ReadFile(picture);
        // The file is now 300 pixels wide and would give 225 points if read again. The second
        // insertion still has to give 150 and share the media part of the first.
        WriteGif(picture, 300, 150, 40);
        EXPECT_FLOAT_EQ(shapes->AddPicture(picture, false, true)->Width(), 150);
        document->Close(true);
        const auto parts = ReadZip(folder.Path("d.docx"));
        EXPECT_EQ(parts.at("word/media/image1.gif"), embedded);
        EXPECT_EQ(parts.count("word/media/image2.gif"), 0u);
    }
    // A picture already read does not stand in for a file that is gone: the insertion fails.
    std::filesystem::remove(picture);
    EXPECT_THROW(insert("c.docx"), word::AutomationError);
}

// A picture, small or large, whose stream is kept for the next document is written into each
// document as the file is when that document gets it, though it changes to other bytes of the
// same size in between.
TEST(PictureWatermarkTest, ARecurringPictureIsWrittenIntoEachDocumentAsItIsThen) {
    // 1 KiB and 64 KiB, for the small and the large picture.
    for (const std::size_t size : {std::size_t{1} << 10, std::size_t{64} << 10}) {
        SCOPED_TRACE(size);
        ScratchFolder folder;
        const std::string picture = folder.Path("logo.gif");
        const auto write = [&](char fill) {
            std::string padding;
            // The length of a line depends on its number and not on fill, so the files for 'a' and
            // 'b' have equal sizes though their bytes differ. The multiplication scatters the
            // numbers, so the padding is not one short pattern repeated. It may run past size by a
            // few bytes.
            for (int line = 0; padding.size() < size; ++line)
                padding += std::string(1, fill) + std::to_string(line * 7919 % 10007) + ";";
            // Read before the file is overwritten, as the new time is counted from the old one.
            // The first write has no earlier file and starts from the clock's epoch.
            const auto before = std::filesystem::exists(picture)
                                    ? std::filesystem::last_write_time(picture)
                                    : std::filesystem::file_time_type();
            // The temporary stream is closed when this statement ends. Were it still open, a late
            // write could replace the time set next.
            std::ofstream(picture, std::ios::binary)
                << std::string("GIF89a\x2c\x01\x96\0\x80\0\0", 13) << padding;
            // A time of its own, even where the file system's clock is coarse.
            std::filesystem::last_write_time(picture, before + std::chrono::seconds(2));
            return ReadFile(picture);
        };
        auto application = NewApplication();
        const auto insert = [&](const std::string& name) {
            WriteDocument(folder.Path(name));
            auto document = application->Documents()->Open(folder.Path(name), "");
            document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddPicture(picture, false,
                                                                                    true);
            document->Close(true);
            return ReadZip(folder.Path(name)).at("word/media/image1.gif");  // against its CRC
        };
        const std::string first = write('a');
        // Two documents take the same picture in a row, so the second can be served from what was
        // kept for the first.
        EXPECT_EQ(insert("a.docx"), first);
        EXPECT_EQ(insert("b.docx"), first);
        const std::string second = write('b');
        // With the size unchanged, the length of the file cannot give the change away; the engine
        // has to notice it by other means.
        ASSERT_EQ(second.size(), first.size());
        EXPECT_EQ(insert("c.docx"), second);
        EXPECT_EQ(insert("d.docx"), second);
        // The later insertions leave a document that was saved earlier as it was.
        EXPECT_EQ(ReadZip(folder.Path("a.docx")).at("word/media/image1.gif"), first);
    }
}

// Part names compare without regard to case. Media written "Word/Media/..." that the
// relationships name "media/..." are found: a new picture takes the next free name, and a
// deleted picture takes its media and their content-type override along; what stays is written
// back under the name it was read with.
TEST(PictureWatermarkTest, MediaNamedInAnotherCaseAreFoundAndKeepTheirNames) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    const std::string gif = ReadFile(WriteGif(folder.Path("old.gif")));
    // rIdKept is related to the document but shown by no drawing, while rIdOld belongs to the
    // picture that is deleted below. The two show what is kept and what goes.
    DocxBuilder()
        .Body(
            "<w:p><w:r><w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\" "
            "relativeHeight=\"1\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos "
            "x=\"0\" y=\"0\"/><wp:extent cx=\"100\" cy=\"100\"/><wp:wrapNone/><wp:docPr id=\"1\" "
            "name=\"p\"/><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
            "<pic:blipFill><a:blip r:embed=\"rIdOld\"/></pic:blipFill></pic:pic></a:graphicData>"
            "</a:graphic></wp:anchor></w:drawing></w:r></w:p><w:sectPr><w:headerReference "
            "w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>")
        .Header("header1.xml", "rIdH", "<w:p/>")
        .Related("word/media/image1.gif", "rIdKept", "image", gif)
        .Related("word/media/image2.png", "rIdOld", "image", "png")
        .Write(path);
    std::vector<std::pair<std::string, std::string>> entries;
    // Renames the entries of the archive alone. The relationships go on naming media/image1.gif
    // and media/image2.png, so they match the entries only if case is ignored. The pairs are
    // copies, and can be changed before they are added to entries.
    for (auto [stored, bytes] : ReadZip(path)) {
        std::string name = stored;
        if (name == "word/media/image1.gif")
            name = "Word/Media/Image1.GIF";
        if (name == "word/media/image2.png")
            name = "Word/Media/Image2.PNG";
        if (name == "[Content_Types].xml") {
            bytes.insert(
                bytes.find("</Types>"),
                "<Override PartName=\"/Word/Media/Image2.PNG\" ContentType=\"image/png\"/>");
        }
        entries.emplace_back(name, bytes);
    }
    WriteZip(path, entries);

    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    // The deletion comes first, so that its media are gone by the time the document is saved.
    // Image1.GIF still takes up the name image1.gif, so the new picture becomes image2.gif.
    document->Shapes()->Item(1)->Delete();
    document->Sections()->Item(1)->Headers()->Item(1)->Shapes()->AddPicture(
        WriteGif(folder.Path("logo.gif"), 200, 100, 30), false, true);
    document->Close(true);

    auto parts = ReadZip(path);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : parts)
        names.push_back(name);
    // The full list shows that nothing is left over or doubled. ReadZip's names come sorted by
    // byte, where capital W stands before "[", "_" and lower-case w.
    EXPECT_EQ(names, (std::vector<std::string>{"Word/Media/Image1.GIF", "[Content_Types].xml",
                                               "_rels/.rels", "word/_rels/document.xml.rels",
                                               "word/_rels/header1.xml.rels", "word/document.xml",
                                               "word/header1.xml", "word/media/image2.gif"}));
    EXPECT_EQ(parts["Word/Media/Image1.GIF"], gif);
    EXPECT_EQ(parts["word/media/image2.gif"], ReadFile(folder.Path("logo.gif")));
    EXPECT_NE(parts["word/_rels/header1.xml.rels"].find("Target=\"media/image2.gif\""),
              std::string::npos);
    // The unused relationship stays because no deleted shape referred to it. The deleted picture
    // loses its relationship, and its override goes too, which would otherwise name a part that is
    // not there.
    EXPECT_NE(parts["word/_rels/document.xml.rels"].find("rIdKept"), std::string::npos);
    EXPECT_EQ(parts["word/_rels/document.xml.rels"].find("rIdOld"), std::string::npos);
    EXPECT_EQ(parts["[Content_Types].xml"].find("Image2"), std::string::npos);
}

TEST(PictureWatermarkTest, DrawingIdsStayUniqueAcrossTheDocument) {
    ScratchFolder folder;
    const std::string path = folder.Path("a.docx");
    // The highest id, 12, is in the footnotes and not in the body, where it is 7. Looking at the
    // body alone would give 8; across the parts the next free id is 13.
    DocxBuilder()
        .Body(
            "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"7\" "
            "name=\"p\"/></wp:inline></w:drawing></w:r></w:p>")
        .Related("word/footnotes.xml", "rIdN", "footnotes",
                 std::string("<w:footnotes ") + kWordNamespaces +
                     "><w:footnote w:id=\"1\"><w:p><w:r><w:drawing><wp:inline><wp:docPr "
                     "id=\"12\" name=\"f\"/></wp:inline></w:drawing></w:r></w:p></w:footnote>"
                     "</w:footnotes>")
        .Write(path);
    auto application = NewApplication();
    auto document = application->Documents()->Open(path, "");
    document->Shapes()->AddPicture(WriteGif(folder.Path("logo.gif")), false, true);
    document->Close(true);
    EXPECT_NE(ReadZip(path)["word/document.xml"].find("<wp:docPr id=\"13\""), std::string::npos);
}

TEST(ApplicationThreadsTest, SeparateApplicationsWorkAtOnce) {
    ScratchFolder folder;
    JobSettings settings;
    settings.Operation = Operation::AddTextWatermark;
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to separate elements and need no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        const std::string path = folder.Path("doc" + std::to_string(t) + ".docx");
        WriteDocument(path);
        // t and path are copied, since both change or end with the loop's pass while the thread
        // runs on. settings is shared, but Apply takes it as const.
        threads.emplace_back([&, t, path] {
            for (int run = 0; run < 10; ++run) {
                // An exception that left the thread's function would end the whole process, so
                // failures are counted here and checked after the join.
                try {
                    Apply(path, settings);
                } catch (const word::AutomationError&) {
                    ++failures[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0);
        pugi::xml_document header;
        header.load_string(
            ReadZip(folder.Path("doc" + std::to_string(t) + ".docx"))["word/header1.xml"].c_str());
        // Applying the operation again adds another watermark and does not replace the last, so
        // ten runs leave ten shapes. Fewer would mean that a run's save was lost.
        EXPECT_EQ(header.select_nodes("//v:shape").size(), 10u);
    }
}

}  // namespace
}  // namespace inkveil::testing
