/*
 * Writes an InsertedShape as markup into a node, which is emptied first and filled from the fields
 * alone. RenderInsertedShape chooses between DrawingML and VML, and keeps finished VML in a
 * ShapeMarkupCache. A later shape that differs only in id and name then gets copied nodes from
 * RenderInsertedShape, or ready text from WrittenVmlMarkup. The shape types that VML shapes refer
 * to are built once and put before the shape. The order in which attributes are appended matters,
 * because the text route rebuilds the start of a v:shape by itself.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine_error.h"
#include "engine/model/inserted_shape.h"
#include "engine/model/measure.h"
#include "engine/model/ooxml.h"
#include "engine/model/shape_position.h"
#include "engine/xml/xml_part.h"

namespace inkveil::engine {
namespace {

// Needed before a node is written again, since Set adds attributes and never replaces them.
void Clear(pugi::xml_node node) {
    while (node.first_attribute())
        node.remove_attribute(node.first_attribute());
    while (node.first_child())
        node.remove_child(node.first_child());
}

// Appends without looking for an attribute of that name, so it may be called once per name on a
// node; twice would give XML that is not well-formed. The value is passed unescaped, as escaping
// happens on printing.
void Set(pugi::xml_node node, const char* name, const std::string& value) {
    node.append_attribute(name) = value.c_str();
}

// For sizes, which must not be negative: 10 points give 127000, and anything below zero gives 0.
std::string Emu(double points) {
    return std::to_string(std::llround(std::max(points, 0.0) * ooxml::kEmuPerPoint));
}

// For offsets, which may point left or up: -10 points give -127000.
std::string SignedEmu(double points) {
    return std::to_string(std::llround(points * ooxml::kEmuPerPoint));
}

// Red is in the lowest byte but comes first in the text, so 0x0000FF gives "#FF0000". Bits above
// the third byte are ignored.
std::string HexColor(int rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int bytes[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    std::string text = "#";
    for (int byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

bool DrawnBehind(const InsertedShape& shape) {
    // Word draws whatever lies in a header or footer beneath the body text; say so to readers.
    return shape.BehindText || shape.InHeaderOrFooter;
}

// Null for 3 and for values not listed; the callers then write no type attribute.
const char* VmlWrapType(int wrapType) {
    switch (wrapType) {
        case 0:
            return "square";
        case 1:
            return "tight";
        case 2:
            return "through";
        case 4:
            return "topAndBottom";
        default:
            return nullptr;  // in front of or behind the text: no wrapping
    }
}

// The style of a floating VML shape: its place, size, rotation and stacking. The stacking
// order follows the shape's id; Before and After are what stands either side of it.
struct VmlStyleParts {
    // Before ends in "z-index:" and After begins with a semicolon, so the number fits between them
    // as it is.
    std::string Before, After;
};

// Negative numbers lie behind the text. Within each group a higher id lies further up: id 5 gives
// -251658235 behind the text and 251658245 in front.
long ZIndex(const InsertedShape& s) {
    return DrawnBehind(s) ? -251658240 + static_cast<long>(s.Id)
                          : 251658240 + static_cast<long>(s.Id);
}

// Uses neither the id nor the name, which is what lets the cache keep the result for like shapes;
// JoinStyle adds the stacking number.
VmlStyleParts VmlStyle(const InsertedShape& s) {
    std::string style = "position:absolute";
    // Left and Top may hold an alignment value instead of a distance. These are null for a plain
    // distance; otherwise the margin is written as 0 and the alignment goes into After.
    const auto horizontal = HorizontalAlignment(s.Left);
    const auto vertical = VerticalAlignment(s.Top);
    style += ";margin-left:" + FormatNumber(horizontal ? 0 : s.Left) + "pt";
    style += ";margin-top:" + FormatNumber(vertical ? 0 : s.Top) + "pt";
    style += ";width:" + FormatNumber(s.Width) + "pt;height:" + FormatNumber(s.Height) + "pt";
    if (s.Rotation != 0)
        style += ";rotation:" + FormatNumber(s.Rotation);
    style += ";z-index:";
    std::string after;
    if (horizontal)
        after += std::string(";mso-position-horizontal:") + horizontal;
    after += std::string(";mso-position-horizontal-relative:") +
             VmlHorizontalRelative(s.RelativeHorizontal);
    if (vertical)
        after += std::string(";mso-position-vertical:") + vertical;
    after +=
        std::string(";mso-position-vertical-relative:") + VmlVerticalRelative(s.RelativeVertical);
    return {std::move(style), std::move(after)};
}

std::string JoinStyle(const VmlStyleParts& parts, const InsertedShape& s) {
    return parts.Before + std::to_string(ZIndex(s)) + parts.After;
}

// Word's VML shape ids: the shape's name (Word's watermarks carry theirs there), the
// document-wide number as o:spid.
void SetVmlIds(pugi::xml_node shape, const InsertedShape& s, const char* type) {
    // These three attributes come first and in this order, followed by the style. AppendVmlStart
    // writes the same sequence as text, so the two must change together.
    const std::string spid = "_x0000_s" + std::to_string(s.Id);
    Set(shape, "id", s.Name.empty() ? spid : s.Name);
    Set(shape, "o:spid", spid);
    Set(shape, "type", type);
}

// A VML picture's gain and black level from Word's contrast and brightness (0.5 each leaves
// the picture as it is): washed out, 0.15 and 0.85, gives Word's own 19661f and 22938f.
void SetImageAdjustments(pugi::xml_node imagedata, const InsertedShape& s) {
    // Contrast 0.15 gives 0.3, 0.5 gives 1 and 0.75 gives 0.5 / 0.25 = 2. The lower bound on the
    // divisor keeps full contrast from dividing by zero and caps the gain at 500.
    const double gain = s.Contrast <= 0.5 ? 2 * s.Contrast : 0.5 / std::max(1.0 - s.Contrast, 1e-3);
    const long gainFixed = std::lround(gain * 65536.0);
    const long black = std::lround((s.Brightness - 0.5) * 65536.0);
    // 65536 stands for a gain of 1. Comparing after rounding means that a tiny deviation from 0.5
    // writes nothing.
    if (gainFixed != 65536)
        Set(imagedata, "gain", std::to_string(gainFixed) + "f");
    if (black != 0)
        Set(imagedata, "blacklevel", std::to_string(black) + "f");
}

void RenderVmlPicture(pugi::xml_node shape, const InsertedShape& s) {
    SetVmlIds(shape, s, "#_x0000_t75");
    Set(shape, "style", JoinStyle(VmlStyle(s), s));
    Set(shape, "o:allowincell", "f");
    if (!s.AllowOverlap)
        Set(shape, "o:allowoverlap", "f");
    pugi::xml_node imagedata = shape.append_child("v:imagedata");
    // Relationship ids belong to a part, so the id must be one of the part this node stands in.
    Set(imagedata, "r:id", s.RelationshipId);
    Set(imagedata, "o:title", s.PictureTitle);
    SetImageAdjustments(imagedata, s);
    if (s.LockAspectRatio) {
        pugi::xml_node lock = shape.append_child("o:lock");
        Set(lock, "v:ext", "edit");
        Set(lock, "aspectratio", "t");
    }
    // A picture without wrapping gets no w10:wrap at all; what its position is measured from then
    // stands in the style alone. RenderTextEffect differs in this.
    if (const char* type = VmlWrapType(s.WrapType)) {
        pugi::xml_node wrap = shape.append_child("w10:wrap");
        Set(wrap, "type", type);
        if (s.WrapType == 0)
            Set(wrap, "side", WrapSideName(s.WrapSide, false));
        Set(wrap, "anchorx", VmlAnchorX(s.RelativeHorizontal));
        Set(wrap, "anchory", VmlAnchorY(s.RelativeVertical));
    }
}

void RenderTextEffect(pugi::xml_node shape, const InsertedShape& s) {
    SetVmlIds(shape, s, "#_x0000_t136");
    Set(shape, "style", JoinStyle(VmlStyle(s), s));
    Set(shape, "o:allowincell", "f");
    if (!s.AllowOverlap)
        Set(shape, "o:allowoverlap", "f");
    // Without a colour of its own the shape leaves the attribute out, and the reader's default
    // fill applies.
    if (s.FillRgb)
        Set(shape, "fillcolor", HexColor(*s.FillRgb));
    if (!s.Filled)
        Set(shape, "filled", "f");
    if (!s.Stroked)
        Set(shape, "stroked", "f");

    // Opacity is the opposite of transparency: 0.3 transparent is written as "0.7". An opaque or
    // unfilled shape needs no v:fill.
    if (s.Filled && s.Transparency > 0) {
        Set(shape.append_child("v:fill"), "opacity", FormatNumber(1.0 - s.Transparency));
    }
    pugi::xml_node textpath = shape.append_child("v:textpath");
    // The quotes let a font name hold spaces. InsertTextEffect has taken quotes and semicolons out
    // of the name, which would end it or the declaration early.
    std::string textStyle =
        "font-family:\"" + s.FontName + "\";font-size:" + FormatNumber(s.FontSize) + "pt";
    if (s.Bold)
        textStyle += ";font-weight:bold";
    if (s.Italic)
        textStyle += ";font-style:italic";
    if (s.NormalizedHeight)
        textStyle += ";v-same-letter-heights:t";
    Set(textpath, "style", textStyle);
    Set(textpath, "string", s.Text);
    if (s.LockAspectRatio) {
        pugi::xml_node lock = shape.append_child("o:lock");
        Set(lock, "v:ext", "edit");
        Set(lock, "aspectratio", "t");
    }
    // Written even without a wrap type, to carry the two anchors.
    pugi::xml_node wrap = shape.append_child("w10:wrap");
    if (const char* type = VmlWrapType(s.WrapType)) {
        Set(wrap, "type", type);
        if (s.WrapType == 0)
            Set(wrap, "side", WrapSideName(s.WrapSide, false));
    }
    Set(wrap, "anchorx", VmlAnchorX(s.RelativeHorizontal));
    Set(wrap, "anchory", VmlAnchorY(s.RelativeVertical));
}

// The format allows either an alignment or an offset in a position, not both; a null alignment
// selects the offset.
void RenderPosition(pugi::xml_node anchor, const char* name, const char* relativeFrom,
                    const char* alignment, double offset) {
    pugi::xml_node position = anchor.append_child(name);
    Set(position, "relativeFrom", relativeFrom);
    if (alignment) {
        position.append_child("wp:align").text() = alignment;
    } else {
        position.append_child("wp:posOffset").text() = SignedEmu(offset).c_str();
    }
}

// The schema of wp:anchor fixes the order of its children, from wp:simplePos through the
// positions, extents and wrapping to wp:docPr and the graphic, so each step below has to keep its
// place.
void RenderPicture(pugi::xml_node anchor, const InsertedShape& s) {
    for (const char* name : {"distT", "distB"})
        Set(anchor, name, "0");
    // In EMU: 114300 / 12700 is 9 points on either side.
    for (const char* name : {"distL", "distR"})
        Set(anchor, name, "114300");
    // With 0 here the wp:simplePos element below is not used for placing, but the schema still
    // requires it.
    Set(anchor, "simplePos", "0");
    // Stacks by id as ZIndex does, but the number stays positive: whether the picture lies behind
    // the text is said by behindDoc.
    Set(anchor, "relativeHeight", std::to_string(251658240u + s.Id));
    Set(anchor, "behindDoc", DrawnBehind(s) ? "1" : "0");
    Set(anchor, "locked", "0");
    Set(anchor, "layoutInCell", "1");
    Set(anchor, "allowOverlap", s.AllowOverlap ? "1" : "0");

    pugi::xml_node simple = anchor.append_child("wp:simplePos");
    Set(simple, "x", "0");
    Set(simple, "y", "0");
    RenderPosition(anchor, "wp:positionH", DrawingHorizontalRelative(s.RelativeHorizontal),
                   HorizontalAlignment(s.Left), s.Left);
    RenderPosition(anchor, "wp:positionV", DrawingVerticalRelative(s.RelativeVertical),
                   VerticalAlignment(s.Top), s.Top);
    pugi::xml_node extent = anchor.append_child("wp:extent");
    Set(extent, "cx", Emu(s.Width));
    Set(extent, "cy", Emu(s.Height));
    pugi::xml_node effect = anchor.append_child("wp:effectExtent");
    for (const char* name : {"l", "t", "r", "b"})
        Set(effect, name, "0");
    // The schema wants exactly one wrapping element, so there is one for a shape without wrapping
    // too.
    if (s.WrapType == 0) {
        Set(anchor.append_child("wp:wrapSquare"), "wrapText", WrapSideName(s.WrapSide, true));
    } else if (s.WrapType == 4) {
        anchor.append_child("wp:wrapTopAndBottom");
    } else {
        anchor.append_child("wp:wrapNone");
    }
    pugi::xml_node docPr = anchor.append_child("wp:docPr");
    Set(docPr, "id", std::to_string(s.Id));
    Set(docPr, "name", "图片 " + std::to_string(s.Id));
    pugi::xml_node frameLocks =
        anchor.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
    const ooxml::Vocabulary& names = s.Strict ? ooxml::kStrict : ooxml::kTransitional;
    // Declared here and again on a:graphic, as neither element contains the other and
    // InsertPicture does not declare a: on the part.
    Set(frameLocks, "xmlns:a", names.A);
    if (s.LockAspectRatio)
        Set(frameLocks, "noChangeAspect", "1");

    pugi::xml_node graphic = anchor.append_child("a:graphic");
    Set(graphic, "xmlns:a", names.A);
    pugi::xml_node data = graphic.append_child("a:graphicData");
    Set(data, "uri", names.Pic);
    pugi::xml_node picture = data.append_child("pic:pic");
    Set(picture, "xmlns:pic", names.Pic);
    pugi::xml_node nonVisual = picture.append_child("pic:nvPicPr");
    pugi::xml_node properties = nonVisual.append_child("pic:cNvPr");
    Set(properties, "id", "0");
    Set(properties, "name", s.PictureName);
    pugi::xml_node pictureLocks = nonVisual.append_child("pic:cNvPicPr").append_child("a:picLocks");
    if (s.LockAspectRatio)
        Set(pictureLocks, "noChangeAspect", "1");

    pugi::xml_node fill = picture.append_child("pic:blipFill");
    pugi::xml_node blip = fill.append_child("a:blip");
    // Binds the picture to its image through the relationship of this part; r: is declared by
    // InsertPicture.
    Set(blip, "r:embed", s.RelationshipId);
    // From the range 0 to 1 around 0.5 to -100000 to 100000 around 0: brightness 0.85 gives 70000,
    // written as "70000" or, in Strict, "70%". Contrast 0.15 gives -70000.
    const long bright = std::lround((s.Brightness - 0.5) * 200000.0);
    const long contrast = std::lround((s.Contrast - 0.5) * 200000.0);
    // Thousandths of a percent; Strict writes percentages as such ("40%").
    const auto percentage = [&](long thousandths) {
        return s.Strict ? FormatNumber(static_cast<double>(thousandths) / 1000.0) + "%"
                        : std::to_string(thousandths);
    };
    if (bright != 0 || contrast != 0) {
        pugi::xml_node luminance = blip.append_child("a:lum");
        if (bright != 0)
            Set(luminance, "bright", percentage(bright));
        if (contrast != 0)
            Set(luminance, "contrast", percentage(contrast));
    }
    fill.append_child("a:stretch").append_child("a:fillRect");

    pugi::xml_node shapeProperties = picture.append_child("pic:spPr");
    pugi::xml_node transform = shapeProperties.append_child("a:xfrm");
    // In sixty-thousandths of a degree: 45 degrees give 2700000.
    if (s.Rotation != 0)
        Set(transform, "rot", std::to_string(std::lround(s.Rotation * 60000.0)));
    pugi::xml_node offset = transform.append_child("a:off");
    Set(offset, "x", "0");
    Set(offset, "y", "0");
    // The same size as wp:extent above: one is the room kept in the layout, the other the picture
    // drawn in it.
    pugi::xml_node size = transform.append_child("a:ext");
    Set(size, "cx", Emu(s.Width));
    Set(size, "cy", Emu(s.Height));
    pugi::xml_node geometry = shapeProperties.append_child("a:prstGeom");
    Set(geometry, "prst", "rect");
    geometry.append_child("a:avLst");
}

// Fills a VML shape from markup written for one like it: the same attributes in the same
// order, those that follow the id set for this one.
void CopyVmlMarkup(pugi::xml_node node, pugi::xml_node from, const VmlStyleParts& style,
                   const InsertedShape& s) {
    const std::string spid = "_x0000_s" + std::to_string(s.Id);
    for (pugi::xml_attribute attribute : from.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "id") {
            Set(node, "id", s.Name.empty() ? spid : s.Name);
        } else if (name == "o:spid") {
            Set(node, "o:spid", spid);
        } else if (name == "style") {
            Set(node, "style", JoinStyle(style, s));
        } else {
            node.append_copy(attribute);
        }
    }
    // The children hold neither id nor name, and the relationship id within them is part of the
    // cache key, so they fit the new shape unchanged.
    for (pugi::xml_node child : from.children())
        node.append_copy(child);
}

}  // namespace

struct ShapeMarkupCache::Entry {
    // Its Id and Name are overwritten at each lookup, so they do not tell which shape the entry
    // was made from.
    InsertedShape Key;
    // Unescaped, for setting attributes on nodes; StyleBefore and StyleAfter are the same pieces
    // escaped, for text.
    VmlStyleParts Style;
    pugi::xml_document Markup;  // a copy of the v:shape
    // The v:shape as a part writes it, in pieces around what is each shape's own: its id
    // (name), o:spid and stacking order, which come first; none when the written markup did
    // not start as these say.
    std::optional<std::string> AfterStyle;
    std::string StyleBefore, StyleAfter;  // escaped as written
    std::size_t Depth = 0;                // of the shape's elements, its type's included
};

// Defined here and not in the header because the vector of std::unique_ptr needs the complete
// Entry to destroy its elements.
ShapeMarkupCache::ShapeMarkupCache() = default;
ShapeMarkupCache::~ShapeMarkupCache() = default;

namespace {

// The value SetVmlIds is given for the same kind, and the id of the matching v:shapetype with a #
// before it; all three have to agree.
const char* VmlTypeReference(const InsertedShape& shape) {
    return shape.Kind == InsertedKind::TextEffect ? "#_x0000_t136" : "#_x0000_t75";
}

// The start of a VML shape's markup as the printer writes it, up to its style attribute's end:
// the attributes SetVmlIds and then the style are written first.
void AppendVmlStart(std::string& out, const InsertedShape& s, const std::string& styleBefore,
                    const std::string& styleAfter) {
    const std::string spid = "_x0000_s" + std::to_string(s.Id);
    out += "<v:shape id=\"";
    // The name is free text and is escaped here; the o:spid is made of fixed characters and digits
    // and needs none.
    AppendEscapedAttribute(out, s.Name.empty() ? spid : s.Name);
    out += "\" o:spid=\"";
    out += spid;
    out += "\" type=\"";
    out += VmlTypeReference(s);
    out += "\" style=\"";
    out += styleBefore;
    out += std::to_string(ZIndex(s));
    out += styleAfter;
    out += '"';
}

// How deep the elements of subtree nest, subtree counting as 1 (what is kept has been checked
// not to nest beyond the bound).
std::size_t Depth(pugi::xml_node subtree) {
    return ElementDepth(subtree, kMaxElementDepth);
}

// Defined further down with the shape types, but needed by KeepWrittenMarkup.
const std::string& WrittenTypeOf(const InsertedShape& shape);
std::size_t TypeDepth(const InsertedShape& shape);

// The markup written for the entry's shape: what follows its style, kept when its start is as
// AppendVmlStart writes it and it reads back with its type before it as a part's content.
void KeepWrittenMarkup(ShapeMarkupCache::Entry& entry, pugi::xml_node node) {
    // The entry's Key and Style must be set before the call. Each early return leaves AfterStyle
    // empty, and the entry then serves for copying nodes only.
    std::string written;
    PrintRaw(node, written);
    AppendEscapedAttribute(entry.StyleBefore, entry.Style.Before);
    AppendEscapedAttribute(entry.StyleAfter, entry.Style.After);
    std::string start;
    AppendVmlStart(start, entry.Key, entry.StyleBefore, entry.StyleAfter);
    // Guards the agreement with AppendVmlStart: if the printer wrote the start otherwise, cutting
    // at start.size() would split the markup in the wrong place.
    if (written.compare(0, start.size(), start) != 0)
        return;
    try {
        // Checked with the type before it, because WrittenVmlMarkup gives out the two together.
        if (!CheckWrittenContent("", WrittenTypeOf(entry.Key) + written))
            return;  // declares a namespace
    } catch (const EngineError&) {
        return;  // written as nodes, and refused when the part is checked
    }
    // What is left begins right after the closing quote of the style, with the attributes that
    // follow it, and is the same for every like shape.
    entry.AfterStyle = written.substr(start.size());
    // Type and shape stand side by side, so the deeper of the two counts and not their sum.
    entry.Depth = std::max(Depth(node), TypeDepth(entry.Key));
}

}  // namespace

void RenderInsertedShape(pugi::xml_node node, const InsertedShape& shape, ShapeMarkupCache* cache) {
    Clear(node);
    // The node's name decides for a picture: v:shape in a header or footer, wp:anchor in the body.
    // A text effect is VML in either place. DrawingML does not go through the cache.
    if (shape.Kind != InsertedKind::TextEffect && std::string_view(node.name()) != "v:shape") {
        RenderPicture(node, shape);
        return;
    }
    if (cache) {
        // From the newest entry back, as the last markup written is the likeliest to be asked for
        // again.
        for (auto entry = cache->entries_.rbegin(); entry != cache->entries_.rend(); ++entry) {
            InsertedShape& key = (*entry)->Key;
            // With id and name made equal, the comparison below covers all the other fields,
            // including ones added to InsertedShape later. Entries that do not match are changed
            // too, which has no effect as the next lookup overwrites both again.
            key.Id = shape.Id;  // the id and the name are the shape's own
            key.Name = shape.Name;
            if (key == shape) {
                CopyVmlMarkup(node, (*entry)->Markup.first_child(), (*entry)->Style, shape);
                return;
            }
        }
    }
    if (shape.Kind == InsertedKind::TextEffect) {
        RenderTextEffect(node, shape);
    } else {
        RenderVmlPicture(node, shape);
    }
    if (cache) {
        // An inserted shape is written at its natural size, then again with its formats: two
        // kinds of markup alternate, more only when the shapes of the document differ.
        constexpr std::size_t kKept = 4;
        // KeepWrittenMarkup reads Key and Style, so they are filled first. Markup gets its own
        // copy of the node, which stays good when the document's node is cleared or removed.
        auto entry = std::make_unique<ShapeMarkupCache::Entry>();
        entry->Key = shape;
        entry->Style = VmlStyle(shape);
        entry->Markup.append_copy(node);
        KeepWrittenMarkup(*entry, node);
        // The oldest entry is at the front and goes first; the new one joins at the end, where the
        // search begins.
        if (cache->entries_.size() == kKept)
            cache->entries_.erase(cache->entries_.begin());
        cache->entries_.push_back(std::move(entry));
    }
}

namespace {

// Builds the v:shapetype that a VML picture names with "#_x0000_t75"; a reader finds it by its id.
void BuildPictureType(pugi::xml_node picture) {
    {
        pugi::xml_node type = picture.append_child("v:shapetype");
        Set(type, "id", "_x0000_t75");
        Set(type, "coordsize", "21600,21600");
        Set(type, "o:spt", "75");
        Set(type, "o:preferrelative", "t");
        Set(type, "path", "m@4@5l@4@11@9@11@9@5xe");
        Set(type, "filled", "f");
        Set(type, "stroked", "f");
        Set(type.append_child("v:stroke"), "joinstyle", "miter");
        // Formulas are referred to by position, @0 being the first, both from one another and from
        // the path above. Adding, dropping or moving one changes what the later numbers mean.
        pugi::xml_node formulas = type.append_child("v:formulas");
        for (const char* equation :
             {"if lineDrawn pixelLineWidth 0", "sum @0 1 0", "sum 0 0 @1", "prod @2 1 2",
              "prod @3 21600 pixelWidth", "prod @3 21600 pixelHeight", "sum @0 0 1", "prod @6 1 2",
              "prod @7 21600 pixelWidth", "sum @8 21600 0", "prod @7 21600 pixelHeight",
              "sum @10 21600 0"}) {
            Set(formulas.append_child("v:f"), "eqn", equation);
        }
        pugi::xml_node path = type.append_child("v:path");
        Set(path, "o:extrusionok", "f");
        Set(path, "gradientshapeok", "t");
        Set(path, "o:connecttype", "rect");
        pugi::xml_node lock = type.append_child("o:lock");
        Set(lock, "v:ext", "edit");
        Set(lock, "aspectratio", "t");
    }
}

// Builds the v:shapetype for WordArt, whose path is two lines between which the text is stretched.
// With the adjustment #0 at 10800, @0 is 0, @7 and @5 are 0, and @8 and @6 are 21600, so the lines
// run the full width along the top and the bottom of the box.
void BuildTextEffectType(pugi::xml_node picture) {
    pugi::xml_node type = picture.append_child("v:shapetype");
    Set(type, "id", "_x0000_t136");
    Set(type, "coordsize", "21600,21600");
    Set(type, "o:spt", "136");
    Set(type, "adj", "10800");
    Set(type, "path", "m@7,l@8,m@5,21600l@6,21600e");
    pugi::xml_node formulas = type.append_child("v:formulas");
    for (const char* equation :
         {"sum #0 0 10800", "prod #0 2 1", "sum 21600 0 @1", "sum 0 0 @2", "sum 21600 0 @3",
          "if @0 @3 0", "if @0 21600 @1", "if @0 0 @2", "if @0 @4 21600", "mid @5 @6", "mid @8 @5",
          "mid @7 @8", "mid @6 @7", "sum @6 0 @5"}) {
        Set(formulas.append_child("v:f"), "eqn", equation);
    }
    pugi::xml_node path = type.append_child("v:path");
    Set(path, "textpathok", "t");
    Set(path, "o:connecttype", "custom");
    Set(path, "o:connectlocs", "@9,0;@10,10800;@11,21600;@12,10800");
    Set(path, "o:connectangles", "270,180,90,0");
    pugi::xml_node textpath = type.append_child("v:textpath");
    // With fitshape the glyphs fill the shape's box whatever the font size, so width and height
    // set how large the text appears.
    Set(textpath, "on", "t");
    Set(textpath, "fitshape", "t");
    pugi::xml_node handle = type.append_child("v:handles").append_child("v:h");
    Set(handle, "position", "#0,bottomRight");
    Set(handle, "xrange", "6629,14971");
    pugi::xml_node lock = type.append_child("o:lock");
    Set(lock, "v:ext", "edit");
    Set(lock, "text", "t");
    Set(lock, "shapetype", "t");
}

// The shape types never change: written once, copied into every new w:pict.
struct ShapeTypes {
    // The w:pict is only a holder to build in: its children are copied or printed, never the
    // w:pict itself.
    ShapeTypes() {
        BuildPictureType(Picture.append_child("w:pict"));
        BuildTextEffectType(TextEffect.append_child("w:pict"));
    }
    pugi::xml_document Picture, TextEffect;
};

const ShapeTypes& Types() {
    // Built on first use and kept for the life of the process; C++ makes the initialization of a
    // local static run once even with several threads.
    static const ShapeTypes types;
    return types;
}

const pugi::xml_document& TypeOf(const InsertedShape& shape) {
    return shape.Kind == InsertedKind::TextEffect ? Types().TextEffect : Types().Picture;
}

// The shape types as a part writes them.
struct WrittenTypes {
    WrittenTypes() : Picture(Written(Types().Picture)), TextEffect(Written(Types().TextEffect)) {}
    // PrintRaw adds to the text it is given, so all the children end up in one string, without the
    // w:pict around them.
    static std::string Written(const pugi::xml_document& type) {
        std::string printed;
        for (pugi::xml_node child : type.first_child().children())
            PrintRaw(child, printed);
        return printed;
    }
    std::string Picture, TextEffect;
};

const std::string& WrittenTypeOf(const InsertedShape& shape) {
    static const WrittenTypes types;
    return shape.Kind == InsertedKind::TextEffect ? types.TextEffect : types.Picture;
}

std::size_t TypeDepth(const InsertedShape& shape) {
    // Less one for the w:pict holder, which is not part of what is put before a shape.
    static const std::size_t picture = Depth(Types().Picture.first_child()) - 1;
    static const std::size_t textEffect = Depth(Types().TextEffect.first_child()) - 1;
    return shape.Kind == InsertedKind::TextEffect ? textEffect : picture;
}

}  // namespace

// The name v:shape also sends a picture to the VML writer when RenderInsertedShape is called on
// this node.
pugi::xml_node AppendVmlPicture(pugi::xml_node run) {
    return run.append_child("w:pict").append_child("v:shape");
}

void InsertShapeType(pugi::xml_node node, const InsertedShape& shape) {
    // Looks only at the sibling directly before the shape, where this function puts the type, so a
    // second call adds nothing. A body picture's wp:anchor has no w:pict as parent and is left
    // alone.
    const pugi::xml_node before = node.previous_sibling();
    if (std::string_view(node.parent().name()) != "w:pict" ||
        (before && std::string_view(before.name()) == "v:shapetype")) {
        return;
    }
    pugi::xml_node picture = node.parent();
    // Inserting each child before the shape keeps the children's own order.
    for (pugi::xml_node child : TypeOf(shape).first_child().children())
        picture.insert_copy_before(child, node);
}

// Finds text only for a shape like one RenderInsertedShape has written with this cache and not yet
// dropped from it; on nothing the caller has to write the shape as nodes.
std::optional<VmlMarkup> WrittenVmlMarkup(const InsertedShape& shape, ShapeMarkupCache& cache) {
    for (auto entry = cache.entries_.rbegin(); entry != cache.entries_.rend(); ++entry) {
        InsertedShape& key = (*entry)->Key;
        key.Id = shape.Id;
        key.Name = shape.Name;
        if (key == shape) {
            // No other entry can match, as a new one is added only when none did, so the search
            // ends here.
            if (!(*entry)->AfterStyle)
                return std::nullopt;
            const std::string& type = WrittenTypeOf(shape);
            VmlMarkup written;
            std::string& markup = written.Markup;
            // The 512 bytes are room for the ids and the style; a longer start only costs another
            // allocation.
            markup.reserve(type.size() + (*entry)->AfterStyle->size() + 512);
            markup += type;
            // Puts in this shape's id or name, o:spid and stacking number; the text before and
            // after is the same for all like shapes.
            AppendVmlStart(markup, shape, (*entry)->StyleBefore, (*entry)->StyleAfter);
            markup += *(*entry)->AfterStyle;
            written.Depth = (*entry)->Depth;
            return written;
        }
    }
    return std::nullopt;
}

}  // namespace inkveil::engine
