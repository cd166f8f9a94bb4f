/*
 * Answers a shape's name and wrap type from one of three sources, tried in the same order: the
 * settings of an inserted shape, the DrawingML wp:anchor or wp:inline, and otherwise the VML
 * element VmlShapeOf finds. Nothing is kept between calls.
 */
#include "engine/model/shape_layout.h"

#include <cstring>
#include <string_view>

#include "engine/model/measure.h"

namespace inkveil::engine {
namespace {

constexpr int kWrapSquare = 0, kWrapTight = 1, kWrapThrough = 2, kWrapFront = 3, kWrapTopBottom = 4,
              kWrapBehind = 5, kWrapInline = 7;

bool Named(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

bool IsOn(pugi::xml_attribute attribute) {
    const std::string_view value = attribute.value();
    return value == "1" || value == "true" || value == "on";
}

}  // namespace

std::string ShapeName(const ShapeRecord& shape) {
    // The element of an inserted shape stands empty until its markup is rendered, so its settings
    // must be asked before the tree.
    if (shape.Inserted)
        return shape.Inserted->Name;
    const pugi::xml_node body = shape.Body;
    if (Named(body, "wp:anchor") || Named(body, "wp:inline"))
        return body.child("wp:docPr").attribute("name").value();
    return VmlShapeOf(body).attribute("id").value();
}

int ShapeWrapType(const ShapeRecord& shape) {
    if (shape.Inserted) {
        // BehindText wins over whatever WrapType holds.
        if (shape.Inserted->BehindText)
            return kWrapBehind;
        return shape.Inserted->WrapType;
    }
    const pugi::xml_node body = shape.Body;
    if (Named(body, "wp:inline"))
        return kWrapInline;
    if (Named(body, "wp:anchor")) {
        if (body.child("wp:wrapSquare"))
            return kWrapSquare;
        if (body.child("wp:wrapTight"))
            return kWrapTight;
        if (body.child("wp:wrapThrough"))
            return kWrapThrough;
        if (body.child("wp:wrapTopAndBottom"))
            return kWrapTopBottom;
        // With none of the four wrap elements, behindDoc decides; when it is absent the shape lies
        // in front.
        return IsOn(body.attribute("behindDoc")) ? kWrapBehind : kWrapFront;
    }
    const pugi::xml_node vml = VmlShapeOf(body);
    // A VML shape not positioned absolutely is inline, whatever its w10:wrap says.
    if (!shape.Floating)
        return kWrapInline;
    const std::string_view type = vml.child("w10:wrap").attribute("type").value();
    if (type == "square")
        return kWrapSquare;
    if (type == "tight")
        return kWrapTight;
    if (type == "through")
        return kWrapThrough;
    if (type == "topAndBottom")
        return kWrapTopBottom;
    // Without wrapping, a negative z-index puts the shape behind the text.
    const auto z = StyleProperty(vml.attribute("style").value(), "z-index");
    // Only the first character counts: "-5" gives 5 (behind), "5" or no z-index gives 3 (in
    // front).
    return z && !z->empty() && (*z)[0] == '-' ? kWrapBehind : kWrapFront;
}

}  // namespace inkveil::engine
