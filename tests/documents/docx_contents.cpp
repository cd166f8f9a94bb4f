/*
 * Reads a .docx into memory and answers questions about its parts: their XML, relationships,
 * sections, drawings and paragraph texts. The constructor loads the zip entries once; XML is
 * parsed on first request and kept, and the nodes handed out point into those kept documents.
 * Elements are matched by namespace and local name, never by prefix, so files that choose other
 * prefixes read the same. Section lookup starts at the package relationships, goes on to the main
 * document and its relationships, and ends at header and footer part names.
 */
#include "docx_contents.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace inkveil::testing {
namespace {

constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kWpNs =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view kPictureNs = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// An inch is 914400 EMU and 72 points, and 914400 / 72 = 12700.
constexpr double kEmuPerPoint = 12700.0;

// Returns "" for a name without a colon, which NamespaceOf takes as a sign to look for the default
// namespace.
std::string Prefix(pugi::xml_node element) {
    const std::string_view name = element.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
}

// The local name is compared first, which spares most elements the walk up their ancestors that
// NamespaceOf needs.
bool Is(pugi::xml_node element, std::string_view ns, std::string_view local) {
    return element.type() == pugi::node_element && LocalName(element) == local &&
           NamespaceOf(element) == ns;
}

// Gives the first match in document order, the root itself included, or a null node. A null node
// yields empty attributes and no children, so callers can chain on it without a check.
pugi::xml_node FirstElement(pugi::xml_node root, std::string_view ns, std::string_view local) {
    const auto found = Elements(root, ns, local);
    return found.empty() ? pugi::xml_node() : found.front();
}

}  // namespace

// The value of the attribute {ns}local of an element, with its prefix resolved.
std::string AttributeIn(pugi::xml_node element, std::string_view ns, std::string_view local) {
    for (const auto& attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        const auto colon = name.find(':');
        // An attribute without a prefix is in no namespace, even where a default one is declared,
        // so it never matches here.
        if (colon == std::string_view::npos || name.substr(colon + 1) != local) {
            continue;
        }
        const std::string declaration = "xmlns:" + std::string(name.substr(0, colon));
        // The nearest declaration of the prefix decides. If it names another namespace, the search
        // stops there, because it hides declarations of the same prefix further out.
        for (pugi::xml_node scope = element; scope; scope = scope.parent()) {
            if (const auto declared = scope.attribute(declaration.c_str())) {
                if (declared.value() == ns) {
                    return attribute.value();
                }
                break;
            }
        }
    }
    return {};
}

namespace {

// A length of a VML style ("141.65pt", "2in", "5cm", "90px", "90") in points.
double StyleLength(const std::string& style, const std::string& property) {
    const std::string key = property + ":";
    std::size_t at = 0;
    while ((at = style.find(key, at)) != std::string::npos) {
        // The key must begin a property. In "stroke-width:1pt;width:90pt" the first "width:"
        // follows a hyphen and is passed over, and the second is used.
        if (at == 0 || style[at - 1] == ';' || style[at - 1] == ' ') {
            break;
        }
        at += key.size();
    }
    if (at == std::string::npos) {
        return 0;
    }
    const char* start = style.c_str() + at + key.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // strtod leaves end at the first character after the number, and at most two characters are
    // taken, fewer at the end of the string. "2in" gives 2 * 72 = 144 points. In "90;height:5pt"
    // the unit reads ";h", matches none below and falls through to pixels: 90 * 0.75 = 67.5.
    const std::string unit(end, end + std::min<std::size_t>(2, std::strlen(end)));
    if (unit == "pt")
        return value;
    if (unit == "in")
        return value * 72;
    if (unit == "cm")
        return value * 72 / 2.54;
    if (unit == "mm")
        return value * 72 / 25.4;
    return value * 0.75;  // pixels at 96 per inch
}

Drawing DescribeDrawingMl(pugi::xml_node holder) {
    Drawing drawing;
    // An anchor makes the drawing floating; without one, the inline frame is described, and
    // behindText keeps its default.
    pugi::xml_node frame = FirstElement(holder, kWpNs, "anchor");
    drawing.floating = static_cast<bool>(frame);
    if (!frame) {
        frame = FirstElement(holder, kWpNs, "inline");
    }
    if (drawing.floating) {
        // An XML boolean may be written as 1 or as true, so both are accepted.
        const std::string behind = frame.attribute("behindDoc").value();
        drawing.behindText = behind == "1" || behind == "true";
    }
    const pugi::xml_node extent = FirstElement(frame, kWpNs, "extent");
    // A cx of 1270000 gives 100 points. A missing extent reads as 0.
    drawing.widthPt = extent.attribute("cx").as_double() / kEmuPerPoint;
    drawing.heightPt = extent.attribute("cy").as_double() / kEmuPerPoint;
    drawing.name = FirstElement(frame, kWpNs, "docPr").attribute("name").value();
    for (const auto& picture : Elements(frame, kPictureNs, "pic")) {
        for (const auto& blip : Elements(picture, kDrawingNs, "blip")) {
            // Only a picture stored in the package counts; a blip that merely links to one has no
            // r:embed.
            drawing.picture = drawing.picture || !AttributeIn(blip, kOfficeRelNs, "embed").empty();
        }
    }
    // WordArt says so, or warps its text; other shapes with text carry the warp "none".
    for (const auto& properties : Elements(frame, kWpsNs, "bodyPr")) {
        const std::string fromWordArt = properties.attribute("fromWordArt").value();
        drawing.wordArt = drawing.wordArt || fromWordArt == "1" || fromWordArt == "true";
        for (const auto& warp : Elements(properties, kDrawingNs, "prstTxWarp")) {
            drawing.wordArt =
                drawing.wordArt || std::string(warp.attribute("prst").value()) != "textNoShape";
        }
    }
    return drawing;
}

Drawing DescribeVml(pugi::xml_node shape) {
    Drawing drawing;
    const std::string style = shape.attribute("style").value();
    // VML keeps position, size and order in the style string. A negative z-index puts the shape
    // behind the text.
    drawing.floating = style.find("position:absolute") != std::string::npos;
    drawing.widthPt = StyleLength(style, "width");
    drawing.heightPt = StyleLength(style, "height");
    drawing.behindText = style.find("z-index:-") != std::string::npos;
    drawing.picture = !Elements(shape, kVmlNs, "imagedata").empty();
    drawing.wordArt = !Elements(shape, kVmlNs, "textpath").empty();
    // The first label that is not empty names the shape. XML names are case-sensitive, so ID and
    // id are two attributes.
    for (const char* label : {"alt", "ID", "id"}) {
        if (drawing.name.empty()) {
            drawing.name = shape.attribute(label).value();
        }
    }
    return drawing;
}

// The VML shapes of a w:pict: each child of the VML namespace but its shape types.
std::vector<pugi::xml_node> VmlShapes(pugi::xml_node pict) {
    std::vector<pugi::xml_node> shapes;
    for (const auto& child : pict.children()) {
        if (child.type() == pugi::node_element && NamespaceOf(child) == kVmlNs &&
            LocalName(child) != "shapetype") {
            shapes.push_back(child);
        }
    }
    return shapes;
}

// The choice a reader without extensions makes, except that a DrawingML drawing in a
// Choice is read as Word reads it.
pugi::xml_node ChosenContent(pugi::xml_node alternate) {
    for (const auto& child : alternate.children()) {
        if (Is(child, kMcNs, "Choice") && FirstElement(child, kWordNs, "drawing")) {
            return child;
        }
    }
    for (const auto& child : alternate.children()) {
        if (Is(child, kMcNs, "Fallback")) {
            return child;
        }
    }
    // With neither branch the result is a null node, in which the caller finds no drawing.
    return {};
}

// Lists the drawings below the node in document order. It does not descend into a drawing once
// found, so one nested in a text box gets no entry of its own.
void CollectDrawings(pugi::xml_node node, std::vector<Drawing>& out) {
    for (const auto& child : node.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        Drawing drawing;
        bool found = true;
        // The branches of an AlternateContent are versions of the same drawing, so one is chosen
        // and at most one entry made; descending into it would count the drawing twice.
        if (Is(child, kMcNs, "AlternateContent")) {
            const pugi::xml_node chosen = ChosenContent(child);
            const pugi::xml_node pict = FirstElement(chosen, kWordNs, "pict");
            if (FirstElement(chosen, kWordNs, "drawing")) {
                drawing = DescribeDrawingMl(chosen);
            } else if (pict && !VmlShapes(pict).empty()) {
                drawing = DescribeVml(VmlShapes(pict).front());
            } else {
                found = false;
            }
        } else if (Is(child, kWordNs, "drawing")) {
            drawing = DescribeDrawingMl(child);
        } else if (Is(child, kWordNs, "pict")) {
            // One w:pict may hold several shapes. Each gets its own entry and its own node, so
            // they are added here and the shared step after the chain is skipped.
            for (const auto& shape : VmlShapes(child)) {
                Drawing vml = DescribeVml(shape);
                vml.node = shape;
                out.push_back(vml);
            }
            continue;
        } else {
            CollectDrawings(child, out);
            continue;
        }
        if (found) {
            // The node is the whole outer element, for an AlternateContent the wrapper with all
            // its branches and not the chosen one.
            drawing.node = child;
            out.push_back(drawing);
        }
    }
}

// Only w:t adds text, so tabs and breaks leave no trace. Drawings are skipped, which keeps the
// words of a text box out of the paragraph that anchors it.
void CollectText(pugi::xml_node node, std::string& text) {
    for (const auto& child : node.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (Is(child, kWordNs, "t")) {
            text += child.text().get();
        } else if (!Is(child, kWordNs, "drawing") && !Is(child, kWordNs, "pict") &&
                   !Is(child, kMcNs, "AlternateContent")) {
            CollectText(child, text);
        }
    }
}

// A target is relative to the folder of its source part: from "word/document.xml", "header1.xml"
// gives "word/header1.xml" and "../customXml/item1.xml" gives "customXml/item1.xml". A leading
// slash means the package root and is dropped, since the part names used here have none.
std::string ResolveTarget(const std::string& sourcePart, const std::string& target) {
    std::filesystem::path joined;
    if (!target.empty() && target.front() == '/') {
        joined = target.substr(1);
    } else {
        joined = std::filesystem::path(sourcePart).parent_path() / target;
    }
    return joined.lexically_normal().generic_string();
}

// The relationships of "word/document.xml" are in "word/_rels/document.xml.rels".
std::string RelsPartOf(const std::string& part) {
    const std::filesystem::path path(part);
    return (path.parent_path() / "_rels" / (path.filename().string() + ".rels")).generic_string();
}

}  // namespace

std::string LocalName(pugi::xml_node element) {
    const std::string_view name = element.name();
    const auto colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// Walks outwards to the nearest declaration of the element's prefix, or of the default namespace
// when it has none. An undeclared prefix gives "".
std::string NamespaceOf(pugi::xml_node element) {
    const std::string prefix = Prefix(element);
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (pugi::xml_node scope = element; scope; scope = scope.parent()) {
        const auto attribute = scope.attribute(declaration.c_str());
        if (attribute) {
            return attribute.value();
        }
    }
    return {};
}

std::vector<pugi::xml_node> Elements(pugi::xml_node root, std::string_view ns,
                                     std::string_view local) {
    std::vector<pugi::xml_node> found;
    // Visits in document order and goes on below a match, so nested matches are returned as well.
    // A std::function is used because the lambda has to call itself.
    std::function<void(pugi::xml_node)> visit = [&](pugi::xml_node node) {
        if (Is(node, ns, local)) {
            found.push_back(node);
        }
        for (const auto& child : node.children()) {
            if (child.type() == pugi::node_element) {
                visit(child);
            }
        }
    };
    // The document node is no element, so its children are visited in its place.
    if (root.type() == pugi::node_document) {
        for (const auto& child : root.children()) {
            visit(child);
        }
    } else {
        visit(root);
    }
    return found;
}

std::vector<Drawing> Drawings(const pugi::xml_document& part) {
    std::vector<Drawing> drawings;
    CollectDrawings(part.document_element(), drawings);
    return drawings;
}

std::vector<std::string> ParagraphTexts(const pugi::xml_document& part) {
    pugi::xml_node story = part.document_element();
    // The main document keeps its paragraphs in w:body; a header or footer has them directly under
    // its root.
    if (const auto body = FirstElement(story, kWordNs, "body")) {
        story = body;
    }
    std::vector<std::string> texts;
    // Paragraphs of the story, also those inside block content controls (where Word keeps
    // its watermark and the paragraph that anchors it).
    const auto collect = [&](pugi::xml_node container, auto& self) -> void {
        // Only paragraphs and content controls are looked at, so the paragraphs in table cells are
        // not listed. A paragraph without text still adds "", which keeps the positions in the
        // list true to the story.
        for (const auto& child : container.children()) {
            if (Is(child, kWordNs, "p")) {
                std::string text;
                CollectText(child, text);
                texts.push_back(text);
            } else if (Is(child, kWordNs, "sdt")) {
                // The lambda is handed to itself as self, since it cannot name itself. A control
                // without content gives a null node and adds nothing.
                self(FirstElement(child, kWordNs, "sdtContent"), self);
            }
        }
    };
    collect(story, collect);
    return texts;
}

DocxPackage::DocxPackage(const std::filesystem::path& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot open " + path.string() + " as a zip archive");
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string name = stat.name;
        // Entries for folders end in a slash and carry no data.
        if (name.empty() || name.back() == '/') {
            continue;
        }
        std::string data(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t read = file ? zip_fread(file, data.data(), stat.size) : -1;
        if (file) {
            zip_fclose(file);
        }
        // A failed open is recorded as -1 and a short read as a smaller number, so one comparison
        // catches both. The archive is released before the throw, as no destructor does it.
        if (read != static_cast<zip_int64_t>(stat.size)) {
            zip_discard(archive);
            throw std::runtime_error("cannot read " + name + " in " + path.string());
        }
        // Should a name occur twice, emplace keeps the first entry.
        parts_.emplace(std::move(name), std::move(data));
    }
    // Discarding closes the archive without writing to it.
    zip_discard(archive);
}

const std::string& DocxPackage::Bytes(const std::string& part) const {
    const auto found = parts_.find(part);
    if (found == parts_.end()) {
        throw std::runtime_error("no part " + part);
    }
    return found->second;
}

std::vector<std::string> DocxPackage::PartNames() const {
    std::vector<std::string> names;
    for (const auto& [name, data] : parts_) {
        names.push_back(name);
    }
    return names;
}

// The document is kept behind a pointer, so references and nodes given out earlier stay valid when
// more parts are parsed.
const pugi::xml_document& DocxPackage::Xml(const std::string& part) const {
    auto& slot = parsed_[part];
    if (!slot) {
        slot = std::make_unique<pugi::xml_document>();
        const std::string& data = Bytes(part);
        const auto result = slot->load_buffer(data.data(), data.size(),
                                              pugi::parse_default | pugi::parse_ws_pcdata);
        if (!result) {
            throw std::runtime_error(part + " is not well-formed: " + result.description());
        }
    }
    return *slot;
}

std::map<std::string, std::string> DocxPackage::Targets(const std::string& part) const {
    std::map<std::string, std::string> targets;
    const std::string rels = RelsPartOf(part);
    // A part without relationships has no such file, which is not an error: the map is empty.
    if (!Has(rels)) {
        return targets;
    }
    for (const auto& rel : Elements(Xml(rels), kRelNs, "Relationship")) {
        // External targets are addresses outside the package, not part names, and would be
        // distorted by ResolveTarget.
        if (std::string_view(rel.attribute("TargetMode").value()) != "External") {
            targets[rel.attribute("Id").value()] =
                ResolveTarget(part, rel.attribute("Target").value());
        }
    }
    return targets;
}

std::string DocxPackage::MainDocument() const {
    for (const auto& rel : Elements(Xml("_rels/.rels"), kRelNs, "Relationship")) {
        // Only the end of the type is compared, because the transitional and strict forms of the
        // format use different URIs that both end this way.
        if (std::string_view(rel.attribute("Type").value()).ends_with("/officeDocument")) {
            return ResolveTarget("", rel.attribute("Target").value());
        }
    }
    throw std::runtime_error("the package has no main document");
}

// A section that gives no header or footer of some type takes over that of the section before. If
// the first section sets a default header and the second only a "first" one, the second is
// returned with both.
std::vector<SectionStories> DocxPackage::Sections() const {
    const std::string main = MainDocument();
    const auto targets = Targets(main);
    std::vector<SectionStories> sections;
    SectionStories inherited;
    for (const auto& properties : Elements(Xml(main), kWordNs, "sectPr")) {
        if (!Is(properties.parent(), kWordNs, "pPr") && !Is(properties.parent(), kWordNs, "body")) {
            continue;  // a record of changed properties, not a section
        }
        SectionStories section = inherited;
        for (const auto& child : properties.children()) {
            const bool header = Is(child, kWordNs, "headerReference");
            if (header || Is(child, kWordNs, "footerReference")) {
                const std::string type = AttributeIn(child, kWordNs, "type");
                const auto target = targets.find(AttributeIn(child, kOfficeRelNs, "id"));
                // A reference whose id has no internal relationship is passed over, leaving the
                // inherited entry. A reference without a type counts as "default".
                if (target != targets.end()) {
                    (header ? section.headers : section.footers)[type.empty() ? "default" : type] =
                        target->second;
                }
            }
        }
        // The merged result is passed on, not just the section's own references, so a header
        // carries over any number of sections.
        inherited = section;
        sections.push_back(section);
    }
    return sections;
}

}  // namespace inkveil::testing
