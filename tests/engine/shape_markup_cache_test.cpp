// Markup copied from the cache of a document's VML shapes, as nodes or as text, is exactly the
// markup the shape would have been given without it: its own id, name and stacking order, and
// nothing of a shape that differs from it in any format.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "engine/model/inserted_shape.h"

namespace inkveil::testing {

using inkveil::engine::AppendVmlPicture;
using inkveil::engine::InsertedKind;
using inkveil::engine::InsertedShape;
using inkveil::engine::InsertShapeType;
using inkveil::engine::RenderInsertedShape;
using inkveil::engine::ShapeMarkupCache;
using inkveil::engine::WrittenVmlMarkup;

namespace {

// The w:pict's content as written from nodes: the shape type, then the shape.
std::string PictureContent(const InsertedShape& shape) {
    // The reference for the text written from the cache. Printing the children of the shape's
    // parent gives the shape type and the shape without the w:pict around them, and the raw format
    // adds no line breaks or indentation that could make equal markup differ.
    pugi::xml_document document;
    const pugi::xml_node node = AppendVmlPicture(document.append_child("w:r"));
    InsertShapeType(node, shape);
    RenderInsertedShape(node, shape);
    std::ostringstream text;
    for (pugi::xml_node child : node.parent().children())
        child.print(text, "", pugi::format_raw);
    return text.str();
}

// With a null cache the shape is rendered from its fields alone, which gives the markup to compare
// against. Each call uses a new XML document, so the cache is the one thing that can carry markup
// from one call to the next.
std::string Markup(const InsertedShape& shape, ShapeMarkupCache* cache) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("v:shape");
    RenderInsertedShape(node, shape, cache);
    std::ostringstream text;
    node.print(text, "", pugi::format_raw);
    return text.str();
}

// The base for the text effect cases, which change one or two fields of it. Any difference in the
// markup can then be put down to those fields.
InsertedShape TextEffect() {
    InsertedShape shape;
    shape.Kind = InsertedKind::TextEffect;
    shape.InHeaderOrFooter = true;
    shape.Id = 2049;
    shape.Name = "PowerPlusWaterMarkObject12345678";
    shape.Width = 415.2;
    shape.Height = 103.8;
    shape.Rotation = 315;
    shape.Left = -999995;  // centred
    shape.Top = -999995;
    shape.Text = "内部资料";
    shape.FontName = "宋体";
    shape.FontSize = 1;
    shape.FillRgb = 0xC0C0C0;
    shape.Transparency = 0.5;
    shape.Stroked = false;
    shape.LockAspectRatio = true;
    return shape;
}

// The picture counterpart of TextEffect(). It carries a relationship id, and its brightness of
// 0.85 and contrast of 0.15 are the washed-out look that one case below takes away.
InsertedShape Picture() {
    InsertedShape shape;
    shape.Kind = InsertedKind::Picture;
    shape.InHeaderOrFooter = true;
    shape.Id = 2050;
    shape.Name = "WordPictureWatermark87654321";
    shape.Width = 200;
    shape.Height = 120;
    shape.RelationshipId = "rId3";
    shape.PictureTitle = "logo";
    shape.Brightness = 0.85;
    shape.Contrast = 0.15;
    return shape;
}

}  // namespace

// For each pair, both shapes are rendered through one cache and without any, and the results must
// be equal whatever the cache held at the time. The same cache is then asked for the markup as
// text, for the two shapes it has seen and for one it has not.
TEST(ShapeMarkupCache, CopiedMarkupIsTheShapesOwn) {
    const struct {
        const char* What;
        // First fills the cache; Next is the shape that could wrongly be given First's markup.
        InsertedShape First, Next;
    } cases[] = {
        {"same formats, next id and name", TextEffect(),
         [] {
             // Nothing but the id and the name differs, so markup kept for 2049 may serve for
             // 2051, provided that both are replaced in the copy.
             InsertedShape s = TextEffect();
             s.Id = 2051;
             s.Name = "PowerPlusWaterMarkObject99999999";
             return s;
         }()},
        {"no name: the id stands for it", TextEffect(),
         [] {
             // With the name empty, a copy must not keep the name of the shape it was made from.
             InsertedShape s = TextEffect();
             s.Id = 2052;
             s.Name.clear();
             return s;
         }()},
        {"another rotation", TextEffect(),
         [] {
             InsertedShape s = TextEffect();
             s.Rotation = 0;
             return s;
         }()},
        {"another width", TextEffect(),
         [] {
             InsertedShape s = TextEffect();
             s.Width = 300;
             return s;
         }()},
        {"another text", TextEffect(),
         [] {
             InsertedShape s = TextEffect();
             s.Text = "机密";
             return s;
         }()},
        {"another colour", TextEffect(),
         [] {
             InsertedShape s = TextEffect();
             s.FillRgb = 0x0000FF;
             return s;
         }()},
        {"in front of the text, in the body", TextEffect(),
         [] {
             InsertedShape s = TextEffect();
             s.InHeaderOrFooter = false;
             return s;
         }()},
        {"picture, next id", Picture(),
         [] {
             InsertedShape s = Picture();
             s.Id = 2060;
             return s;
         }()},
        {"picture of another relationship", Picture(),
         [] {
             // The relationship id decides which image is shown: a copy that kept rId3 would show
             // the wrong picture.
             InsertedShape s = Picture();
             s.RelationshipId = "rId4";
             return s;
         }()},
        {"picture not washed out", Picture(),
         [] {
             InsertedShape s = Picture();
             s.Brightness = s.Contrast = 0.5;
             return s;
         }()},
        {"a picture after a text effect", TextEffect(), Picture()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new cache for each case, so that markup from an earlier pair cannot hide or cause a
        // difference.
        ShapeMarkupCache cache;
        EXPECT_EQ(Markup(c.First, &cache), Markup(c.First, nullptr));
        // Twice: once as the cache first sees it, once copied from it.
        EXPECT_EQ(Markup(c.Next, &cache), Markup(c.Next, nullptr));
        EXPECT_EQ(Markup(c.Next, &cache), Markup(c.Next, nullptr));
        // Back to the first shape: caching Next must neither have replaced nor altered what was
        // kept for First.
        EXPECT_EQ(Markup(c.First, &cache), Markup(c.First, nullptr));
        // Written as text from the cache: the same markup, the shape type before it.
        for (const InsertedShape* shape : {&c.First, &c.Next}) {
            // Both shapes have been through the cache by now, so text must be available for both.
            // The assertion comes before the result is dereferenced.
            const auto written = WrittenVmlMarkup(*shape, cache);
            ASSERT_TRUE(written);
            EXPECT_EQ(written->Markup, PictureContent(*shape));
            EXPECT_EQ(written->Depth, 3u);  // the shape type's v:formulas or v:handles
        }
        // One point wider than Next, for example 301 instead of 300, and never rendered through
        // this cache. The answer must be empty rather than the markup of a shape that almost
        // matches.
        InsertedShape unseen = c.Next;
        unseen.Width += 1;
        EXPECT_FALSE(WrittenVmlMarkup(unseen, cache));
    }
}

}  // namespace inkveil::testing
