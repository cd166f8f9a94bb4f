/*
 * Classifies a shape record by its XML and turns the result into a type number, and reads the
 * shape's width and height. ContentOf picks the route: a record with Inserted set answers from
 * that data, a wp:anchor or wp:inline body goes by its graphicData uri, and any other body is read
 * as VML. The floating and inline functions share this classification but map it to different
 * numbers. Sizes follow the same three-way split. Nothing is cached, so each call reads the record
 * afresh.
 */
#include "engine/model/shape_kind.h"

#include <cstring>

#include "engine/model/measure.h"
#include "engine/model/ooxml.h"
#include "engine/model/word_document.h"

namespace inkveil::engine {
namespace {

enum class Content { Picture, LinkedPicture, WordArt, TextBox, Group, Chart, Other };

bool Named(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

bool HasValue(pugi::xml_node node, const char* attribute) {
    // pugixml gives an empty string for a missing attribute or null node, so absent and empty
    // count alike.
    return node.attribute(attribute).value()[0] != '\0';
}

pugi::xml_node Descendant(pugi::xml_node node, const char* name) {
    return node.find_node([name](pugi::xml_node n) { return Named(n, name); });
}

Content PictureContent(bool embedded, bool linked) {
    // Embedded data wins over a link: a blip with both r:embed and r:link is a Picture.
    if (embedded)
        return Content::Picture;
    return linked ? Content::LinkedPicture : Content::Other;
}

// Word made the shape as WordArt: it says so, or its text follows a warp. Word 2010 and later
// write the warp "textNoShape" (none) into the body properties of every shape with text, text
// boxes and drawn shapes alike.
bool IsWordArt(pugi::xml_node bodyProperties) {
    if (bodyProperties.attribute("fromWordArt").as_bool())
        return true;
    const pugi::xml_node warp = bodyProperties.child("a:prstTxWarp");
    // A warp element without prst still counts as WordArt, since its empty value differs from
    // "textNoShape".
    return warp && std::strcmp(warp.attribute("prst").value(), "textNoShape") != 0;
}

Content DrawingContent(pugi::xml_node frame) {
    const pugi::xml_node data = frame.child("a:graphic").child("a:graphicData");
    const char* uri = data.attribute("uri").value();
    if (std::strcmp(uri, ooxml::kNsPic) == 0 || std::strcmp(uri, ooxml::kNsStrictPic) == 0) {
        const pugi::xml_node blip = Descendant(data, "a:blip");
        return PictureContent(HasValue(blip, "r:embed"), HasValue(blip, "r:link"));
    }
    if (std::strcmp(uri, ooxml::kNsWps) == 0) {
        const pugi::xml_node shape = data.first_element_by_path("wps:wsp");
        // This must come before the text box test, because a warped shape can hold wps:txbx too.
        if (IsWordArt(shape.child("wps:bodyPr")))
            return Content::WordArt;
        if (shape.child("wps:txbx"))
            return Content::TextBox;
        return Content::Other;
    }
    if (std::strcmp(uri, ooxml::kNsWpg) == 0)
        return Content::Group;
    if (std::strcmp(uri, ooxml::kNsChart) == 0 || std::strcmp(uri, ooxml::kNsStrictChart) == 0 ||
        std::strcmp(uri, ooxml::kNsChartEx) == 0)
        return Content::Chart;
    return Content::Other;
}

// Whether a relationship of the shape's part leads out of the package: a VML picture inserted
// with "Link to File" names its file so, through r:id.
bool LeadsOutside(const ShapeRecord& record, const char* id) {
    // Without an owner there is no part whose relationships could resolve the id.
    if (record.Owner == nullptr || id[0] == '\0')
        return false;
    const Relationship* relationship =
        record.Owner->Document().Parts().RelationshipsOf(record.Owner->Part().Name()).ById(id);
    return relationship != nullptr && relationship->External;
}

Content VmlContent(const ShapeRecord& record, pugi::xml_node shape) {
    if (Named(shape, "w:object"))
        return Content::Other;
    if (Named(shape, "v:group"))
        return Content::Group;
    if (shape.child("v:textpath"))
        return Content::WordArt;
    if (shape.child("v:textbox"))
        return Content::TextBox;
    // A v:image element carries the image attributes itself; other shapes hold them in a
    // v:imagedata child.
    const pugi::xml_node image = Named(shape, "v:image") ? shape : shape.child("v:imagedata");
    if (image) {
        const char* id = HasValue(image, "r:id") ? image.attribute("r:id").value()
                                                 : image.attribute("o:relid").value();
        const bool linkedById = LeadsOutside(record, id);
        // An external r:id counts as a link, not as embedded data. An internal id plus o:href
        // gives Picture, o:href alone gives LinkedPicture, and neither gives Other.
        return PictureContent(id[0] != '\0' && !linkedById,
                              linkedById || HasValue(image, "o:href") || HasValue(image, "r:href"));
    }
    return Content::Other;
}

Content ContentOf(const ShapeRecord& shape) {
    // Tested first, so Body is not consulted for an inserted shape.
    if (shape.Inserted) {
        return shape.Inserted->Kind == InsertedKind::Picture ? Content::Picture : Content::WordArt;
    }
    const pugi::xml_node body = shape.Body;
    if (Named(body, "wp:anchor") || Named(body, "wp:inline"))
        return DrawingContent(body);
    return VmlContent(shape, body);
}

double Dimension(const ShapeRecord& shape, const char* extentAttribute, const char* styleName) {
    const pugi::xml_node body = shape.Body;
    if (Named(body, "wp:anchor") || Named(body, "wp:inline")) {
        // Converting before the division keeps fractions of a point. A missing extent reads as 0.
        return static_cast<double>(body.child("wp:extent").attribute(extentAttribute).as_llong()) /
               ooxml::kEmuPerPoint;
    }
    const auto value = StyleProperty(VmlShapeOf(body).attribute("style").value(), styleName);
    const auto points = value ? ParseCssLength(*value) : std::nullopt;
    // A missing style property and a length that does not parse both end as 0.0.
    return points ? *points : 0.0;
}

}  // namespace

// Not interchangeable with InlineShapeType: 3 is a chart here but a picture there.
int FloatingShapeType(const ShapeRecord& shape) {
    switch (ContentOf(shape)) {
        case Content::Picture:
            return 13;
        case Content::LinkedPicture:
            return 11;
        case Content::WordArt:
            return 15;
        case Content::TextBox:
            return 17;
        case Content::Group:
            return 6;
        case Content::Chart:
            return 3;
        case Content::Other:
            break;
    }
    return 1;
}

int InlineShapeType(const ShapeRecord& shape) {
    switch (ContentOf(shape)) {
        case Content::Picture:
            return 3;
        case Content::LinkedPicture:
            return 4;
        case Content::Chart:
            return 12;
        // WordArt, text boxes and groups have no number of their own here and share 1 with Other.
        default:
            return 1;
    }
}

double ShapeWidth(const ShapeRecord& shape) {
    // An inserted shape's stored width is returned as it stands, with no unit conversion.
    return shape.Inserted ? shape.Inserted->Width : Dimension(shape, "cx", "width");
}

double ShapeHeight(const ShapeRecord& shape) {
    return shape.Inserted ? shape.Inserted->Height : Dimension(shape, "cy", "height");
}

}  // namespace inkveil::engine
