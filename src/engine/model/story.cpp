#include "engine/model/story.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/model/measure.h"
#include "engine/model/ooxml.h"
#include "engine/model/watermark_block.h"
#include "engine/model/word_document.h"

namespace inkveil::engine {
namespace {

using ooxml::kNsMarkupCompatibility;

bool Named(pugi::xml_node node, const char* name) {
    return std::strcmp(node.name(), name) == 0;
}

bool IsVmlShape(pugi::xml_node node) {
    return node.type() == pugi::node_element && std::strncmp(node.name(), "v:", 2) == 0 &&
           !Named(node, "v:shapetype");
}

}  // namespace

pugi::xml_node VmlShapeOf(pugi::xml_node body) {
    if (!Named(body, "w:object"))
        return body;
    for (pugi::xml_node child : body.children()) {
        if (IsVmlShape(child))
            return child;
    }
    return {};
}

namespace {

bool IsAbsolute(pugi::xml_node vml) {
    const auto position = StyleProperty(vml.attribute("style").value(), "position");
    return position && *position == "absolute";
}

// The prefixes a Choice may require for the engine to take it over the Fallback. Word writes
// a chart of Office 2016 in a Choice requiring cx1 ... cx8 with a picture of it as the Fallback:
// taking the Choice keeps it a chart, which no operation deletes as a picture. Requires names
// the part's own prefixes: each is taken by what the engine calls its namespace.
bool IsUnderstood(std::string_view required, const XmlPart& part) {
    static constexpr std::string_view kKnown[] = {"wps", "wpg", "wpc", "wpi", "wp14", "w14", "a14",
                                                  "m",   "v",   "o",   "cx",  "cx1",  "cx2", "cx3",
                                                  "cx4", "cx5", "cx6", "cx7", "cx8"};
    std::size_t start = 0;
    while (start < required.size()) {
        auto end = required.find(' ', start);
        if (end == std::string_view::npos)
            end = required.size();
        const std::string_view own = required.substr(start, end - start);
        const std::string prefix =
            own.empty() ? std::string() : part.EnginePrefix(std::string(own));
        bool known = prefix.empty();
        for (std::string_view k : kKnown)
            known = known || k == prefix;
        if (!known)
            return false;
        start = end + 1;
    }
    return true;
}

pugi::xml_node ChosenBranch(pugi::xml_node alternate, const std::string& prefix,
                            const XmlPart& part) {
    // The range of named children keeps a pointer to the name: it must outlive the loop.
    const std::string choiceName = prefix + ":Choice";
    const std::string fallbackName = prefix + ":Fallback";
    for (pugi::xml_node choice : alternate.children(choiceName.c_str())) {
        if (IsUnderstood(choice.attribute("Requires").value(), part))
            return choice;
    }
    return alternate.child(fallbackName.c_str());
}

// Markup compatibility is mc: in what Word 2010 and later write, ve: in Word 2007's files.
std::vector<std::string> CompatibilityPrefixes(pugi::xml_node root) {
    std::vector<std::string> prefixes{"mc"};
    for (pugi::xml_attribute attribute = root.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (BeginsWithXmlns(name) && name[5] == ':' &&
            std::strcmp(attribute.value(), kNsMarkupCompatibility) == 0) {
            prefixes.emplace_back(name + 6);
        }
    }
    return prefixes;
}

std::vector<pugi::xml_node> ElementChildren(pugi::xml_node node) {
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element)
            children.push_back(child);
    }
    return children;
}

using FoundShapes = std::vector<std::pair<pugi::xml_node, bool>>;

// The shapes directly in a w:drawing, w:pict or w:object, with whether each floats.
FoundShapes ShapesOfContainer(pugi::xml_node container) {
    FoundShapes shapes;
    if (Named(container, "w:drawing")) {
        for (pugi::xml_node child : ElementChildren(container)) {
            if (Named(child, "wp:anchor") || Named(child, "wp:inline")) {
                shapes.emplace_back(child, Named(child, "wp:anchor"));
            }
        }
    } else if (Named(container, "w:pict")) {
        for (pugi::xml_node child : ElementChildren(container)) {
            if (IsVmlShape(child))
                shapes.emplace_back(child, IsAbsolute(child));
        }
    } else if (Named(container, "w:object")) {
        const pugi::xml_node vml = VmlShapeOf(container);
        shapes.emplace_back(container, vml && IsAbsolute(vml));
    }
    return shapes;
}

bool HoldsOnlyShapeTypes(pugi::xml_node container) {
    for (pugi::xml_node child : ElementChildren(container)) {
        if (!Named(child, "v:shapetype"))
            return false;
    }
    return true;
}

}  // namespace

Story::Story(WordDocument& document, XmlPart& part)
    : document_(document),
      part_(part),
      compatibilityPrefixes_(CompatibilityPrefixes(part.Root())) {}

std::optional<std::string> Story::AlternateContentPrefix(pugi::xml_node node) const {
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(colon + 1) != "AlternateContent")
        return std::nullopt;
    const std::string prefix(name.substr(0, colon));
    for (const std::string& known : compatibilityPrefixes_) {
        if (known == prefix)
            return prefix;
    }
    return std::nullopt;
}

bool Story::IsHeaderOrFooter() const {
    return Named(part_.Root(), "w:hdr") || Named(part_.Root(), "w:ftr");
}

void Story::Changing(pugi::xml_node node) {
    if (IsHeaderOrFooter())
        part_.MarkContentChanged(node);
    else
        part_.MarkChanged();
}

const std::vector<ShapeHandle>& Story::Floating() {
    Scan();
    return floating_;
}

const std::vector<ShapeHandle>& Story::Inline() {
    Scan();
    return inline_;
}

void Story::Scan() {
    if (scanned_)
        return;
    floating_.clear();
    inline_.clear();
    Visit(part_.Root());
    scanned_ = true;
}

void Story::Found(pugi::xml_node node, pugi::xml_node body, bool floating) {
    ShapeHandle& known = known_[node.internal_object()];
    if (!known) {
        known = std::make_shared<ShapeRecord>();
        known->Owner = this;
        known->Node = node;
        known->Body = body;
        known->Floating = floating;
    }
    (known->Floating ? floating_ : inline_).push_back(known);
}

void Story::Visit(pugi::xml_node node) {
    WalkElements(node, [&](pugi::xml_node child) -> pugi::xml_node {
        if (const auto prefix = AlternateContentPrefix(child)) {
            const pugi::xml_node branch = ChosenBranch(child, *prefix, part_);
            const auto content = ElementChildren(branch);
            const FoundShapes shapes =
                content.size() == 1 ? ShapesOfContainer(content[0]) : FoundShapes{};
            if (shapes.size() != 1)
                return branch;
            Found(child, shapes[0].first, shapes[0].second);
        } else if (Named(child, "w:drawing") || Named(child, "w:pict") ||
                   Named(child, "w:object")) {
            for (const auto& [shape, floating] : ShapesOfContainer(child)) {
                Found(shape, shape, floating);
            }
        } else {
            return child;
        }
        return {};
    });
}

void Story::Delete(ShapeRecord& shape) {
    // The relationships it refers to are read off its markup.
    if (shape.Inserted && shape.MarkupStale) {
        RenderInsertedShape(shape.Node, *shape.Inserted, &document_.ShapeMarkup());
        shape.MarkupStale = false;
    }
    // The markup of a part without relationships names none (a header's WordArt, mostly).
    if (document_.Parts().HasRelationships(part_.Name())) {
        document_.NoteReleasedIds(
            part_.Name(),
            RelationshipIdsIn(shape.Node, document_.Parts().RelationshipsOf(part_.Name()),
                              IdAttributes::References));
    }
    Changing(shape.Node);
    pugi::xml_node parent = shape.Node.parent();
    const pugi::xml_node block = WatermarkBlockOf(shape.Node);
    known_.erase(shape.Node.internal_object());
    parent.remove_child(shape.Node);
    if ((Named(parent, "w:drawing") || Named(parent, "w:pict")) && HoldsOnlyShapeTypes(parent)) {
        pugi::xml_node container = parent;
        parent = container.parent();
        parent.remove_child(container);
    }
    if (Named(parent, "w:r")) {
        bool empty = true;
        for (pugi::xml_node child : ElementChildren(parent))
            empty = empty && Named(child, "w:rPr");
        if (empty)
            parent.parent().remove_child(parent);
    }
    // A watermark's content control goes with its last shape.
    TidyWatermarkBlock(block);
    // The other shapes keep their order: the lists lose this one and need no new search.
    // Shapes are mostly deleted from the last one back, so the search starts at the end.
    auto& list = shape.Floating ? floating_ : inline_;
    const auto found = std::find_if(list.rbegin(), list.rend(),
                                    [&](const ShapeHandle& h) { return h.get() == &shape; });
    if (found != list.rend())
        list.erase(std::next(found).base());
    document_.ShapeDeleted(shape);
    shape.Alive = false;
    shape.Node = pugi::xml_node();
    shape.Body = pugi::xml_node();
}

pugi::xml_node Story::NewRunAtStart() {
    pugi::xml_node root = part_.Root();
    pugi::xml_node paragraph = root.find_node([](pugi::xml_node n) { return Named(n, "w:p"); });
    if (paragraph) {
        Changing(paragraph);
    } else {
        pugi::xml_node body = Named(root, "w:document") ? root.child("w:body") : root;
        Changing(body);
        pugi::xml_node sectPr = body.child("w:sectPr");
        paragraph = sectPr ? body.insert_child_before("w:p", sectPr) : body.append_child("w:p");
    }
    pugi::xml_node properties = paragraph.child("w:pPr");
    pugi::xml_node run = properties ? paragraph.insert_child_after("w:r", properties)
                                    : paragraph.prepend_child("w:r");
    run.append_child("w:rPr").append_child("w:noProof");
    return run;
}

ShapeHandle Story::Register(pugi::xml_node node, bool floating,
                            std::unique_ptr<InsertedShape> inserted) {
    auto record = std::make_shared<ShapeRecord>();
    record->Owner = this;
    record->Node = node;
    record->Body = node;
    record->Floating = floating;
    record->Inserted = std::move(inserted);
    // Its markup is written when the document is saved, once its settings are all made (see
    // RenderChangedShapes); until then the element stands empty in the tree.
    record->MarkupStale = record->Inserted != nullptr;
    known_[node.internal_object()] = record;
    scanned_ = false;
    document_.ShapeAdded(*this);
    return record;
}

bool Story::ShapesHeldElsewhere() const {
    // The lists hold shapes that known_ holds too; any other count says that something else
    // holds one.
    std::size_t held = 0;
    for (const auto& [node, shape] : known_)
        held += static_cast<std::size_t>(shape.use_count());
    return held != known_.size() + floating_.size() + inline_.size();
}

void Story::RenderChangedShapes() {
    // A header's or footer's VML shape like one written before is written as that one's markup,
    // not built as nodes: nothing reads it before the part is written. In a part whose deleted
    // markup named relationships, the search for those still named reads the tree: its shapes
    // are built as nodes.
    const bool asMarkup = IsHeaderOrFooter() && !document_.ReleasedIdsOf(part_.Name());
    for (auto& [node, shape] : known_) {
        if (shape->Inserted && shape->MarkupStale) {
            Changing(shape->Node);
            std::optional<VmlMarkup> markup;
            if (asMarkup && Named(shape->Node, "v:shape") && !shape->Node.first_child() &&
                !shape->Node.first_attribute()) {
                markup = WrittenVmlMarkup(*shape->Inserted, document_.ShapeMarkup());
            }
            if (!markup ||
                !part_.WriteAsMarkup(shape->Node, std::move(markup->Markup), markup->Depth)) {
                if (Named(shape->Node, "v:shape"))
                    InsertShapeType(shape->Node, *shape->Inserted);
                RenderInsertedShape(shape->Node, *shape->Inserted, &document_.ShapeMarkup());
            }
            shape->MarkupStale = false;
            if (IsHeaderOrFooter() && IsWordWatermarkName(shape->Inserted->Name))
                EnsureWatermarkBlock(shape->Node, shape->Inserted->Id);
        }
    }
}

}  // namespace inkveil::engine
