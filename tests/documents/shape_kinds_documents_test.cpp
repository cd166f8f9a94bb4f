// The shape kinds Word tells apart, on shape_kinds: a picture, linked pictures (DrawingML and
// VML), a DrawingML WordArt with its VML fallback, a text box, a group and charts, inline and
// floating, and an OLE object; its header holds a DrawingML WordArt. Every shape is 5 x 3 cm.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/builtin_engine.h"
#include "saved_document.h"
#include "watermark/word.h"

namespace inkveil::testing {
namespace {

const std::string kFixture = "shape_kinds";

template <typename Collection>
std::vector<int> Types(Collection& shapes) {
    std::vector<int> types;
    for (int i = 1; i <= shapes.Count(); ++i) {
        types.push_back(shapes.Item(i)->Type());
    }
    return types;
}

TEST(ShapeKindDocuments, EachKindReportsItsTypeAndSize) {
    ScratchFolder folder("shape-types");
    const auto path = folder.Root() / (kFixture + ".docx");
    std::filesystem::copy_file(FixturesDir() / (kFixture + ".docx"), path);
    const auto application = engine::MakeBuiltinEngineFactory()->Create(word::kWordProgId);
    const auto document = application->Documents()->Open(path.string(), "");

    // Picture, linked picture (DrawingML, VML), WordArt, text box, group, chart.
    const auto shapes = document->Shapes();
    EXPECT_EQ(Types(*shapes), (std::vector<int>{13, 11, 11, 15, 17, 6, 3}));
    // Picture, linked picture, chart, chart of Office 2016 (a picture for other readers), OLE
    // object.
    const auto inlines = document->InlineShapes();
    EXPECT_EQ(Types(*inlines), (std::vector<int>{3, 4, 12, 12, 1}));
    for (int i = 1; i <= shapes->Count(); ++i) {
        EXPECT_NEAR(shapes->Item(i)->Width(), 141.73, 0.03) << "shape " << i;
        EXPECT_NEAR(shapes->Item(i)->Height(), 85.04, 0.03) << "shape " << i;
    }
    for (int i = 1; i <= inlines->Count(); ++i) {
        EXPECT_NEAR(inlines->Item(i)->Width(), 141.73, 0.03) << "inline shape " << i;
        EXPECT_NEAR(inlines->Item(i)->Height(), 85.04, 0.03) << "inline shape " << i;
    }

    document->Sections()->Item(1)->Range()->Select();
    application->ActiveWindow()->View()->SetSeekView(word::wdSeekCurrentPageHeader);
    const auto headerShapes = application->Selection()->HeaderFooter()->Shapes();
    EXPECT_EQ(Types(*headerShapes), (std::vector<int>{15}));
    document->Close(false);
    application->Quit();
}

// The body's drawings by name, in document order; the OLE object is no drawing.
const std::vector<std::string> kBody = {"Picture",        "Linked picture", "VML linked picture",
                                        "WordArt",        "Text box",       "Group",
                                        "Floating chart", "Inline picture", "Inline linked picture",
                                        "Inline chart",   "Inline chartex"};

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> BodyWithout(const std::vector<std::string>& gone) {
    std::vector<std::string> left = kBody;
    std::erase_if(left, [&](const std::string& name) {
        return std::find(gone.begin(), gone.end(), name) != gone.end();
    });
    return left;
}

struct KindCase {
    std::string label;
    JobSettings job;
    std::vector<std::string> bodyLeft;
    bool headerWordArtLeft;
};

const std::vector<KindCase> kKindCases = {
    {"RemovalWithoutFlags", RemovalJob(false, false), kBody, false},
    {"RemovalOfPictures", RemovalJob(true, false), BodyWithout({"Picture", "Inline picture"}),
     false},
    {"RemovalOfWordArt", RemovalJob(false, true), BodyWithout({"WordArt"}), false},
    {"RemovalOfBoth", RemovalJob(true, true), BodyWithout({"Picture", "WordArt", "Inline picture"}),
     false},
    {"DeletionOf5x3", DeleteBySizeJob(5, 3), BodyWithout({"Picture", "Inline picture"}), true},
};

class ShapeKindJobs : public SavedDocumentTest, public ::testing::WithParamInterface<KindCase> {
  protected:
    std::vector<std::string> BodyNames() const {
        std::vector<std::string> names;
        for (const auto& drawing : Drawings(After().Xml(After().MainDocument()))) {
            names.push_back(drawing.name);
        }
        return names;
    }
};

TEST_P(ShapeKindJobs, OnlyTheKindsTheJobNamesGo) {
    ASSERT_NO_FATAL_FAILURE(Run(kFixture, {GetParam().job}));
    EXPECT_EQ(BodyNames(), GetParam().bodyLeft);
    const std::string& body = After().Bytes(After().MainDocument());
    EXPECT_EQ(Elements(After().Xml(After().MainDocument()), kWordNs, "object").size(), 1u)
        << "the OLE object is never deleted";

    // A WordArt in mc:AlternateContent goes whole, its VML fallback too; the text box, the
    // group and the newer chart keep theirs.
    const bool wordArtLeft = std::find(GetParam().bodyLeft.begin(), GetParam().bodyLeft.end(),
                                       "WordArt") != GetParam().bodyLeft.end();
    EXPECT_EQ(body.find("DRAFT") != std::string::npos, wordArtLeft);
    EXPECT_EQ(Occurrences(body, "<mc:AlternateContent>"), wordArtLeft ? 4u : 3u);
    EXPECT_EQ(Occurrences(body, "<mc:Fallback>"), wordArtLeft ? 4u : 3u);

    const std::string header = HeaderPart(After(), {0, "default"});
    ASSERT_FALSE(header.empty());
    const std::string& headerBytes = After().Bytes(header);
    if (GetParam().headerWordArtLeft) {
        ExpectUnchanged(header);
    } else {
        EXPECT_EQ(headerBytes.find("AlternateContent"), std::string::npos) << headerBytes;
        EXPECT_EQ(headerBytes.find("CONFIDENTIAL"), std::string::npos) << headerBytes;
        EXPECT_EQ(headerBytes.find("v:shape"), std::string::npos) << headerBytes;
    }
    ExpectHeaderAndFooterTextKept();
}

TEST_P(ShapeKindJobs, WhatTheSparedShapesUseStays) {
    ASSERT_NO_FATAL_FAILURE(Run(kFixture, {GetParam().job}));
    // The charts (the newer one with its picture), the OLE object and its preview, the group's
    // own picture.
    for (const char* part :
         {"word/charts/chart1.xml", "word/charts/chart2.xml", "word/charts/chartEx1.xml",
          "word/media/image4.png", "word/embeddings/oleObject1.bin", "word/media/image3.png",
          "word/media/image2.png"}) {
        ExpectUnchanged(part);
    }
    const auto targets = After().Targets(After().MainDocument());
    for (const char* id : {"rIdChart1", "rIdChart2", "rIdChartEx", "rIdChartExPicture", "rIdOle",
                           "rIdOlePreview", "rIdGroupImage"}) {
        EXPECT_EQ(targets.count(id), 1u) << id;
    }
    EXPECT_NE(After().Bytes("word/_rels/document.xml.rels").find("letterhead.png"),
              std::string::npos)
        << "the linked pictures' relationship is gone";
    // The embedded picture is kept exactly while a picture that shows it is.
    const bool pictureLeft = std::find(GetParam().bodyLeft.begin(), GetParam().bodyLeft.end(),
                                       "Picture") != GetParam().bodyLeft.end();
    EXPECT_EQ(After().Has("word/media/image1.png"), pictureLeft);
}

INSTANTIATE_TEST_SUITE_P(ShapeKinds, ShapeKindJobs, ::testing::ValuesIn(kKindCases),
                         [](const auto& tested) { return tested.param.label; });

}  // namespace
}  // namespace inkveil::testing
