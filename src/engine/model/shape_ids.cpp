// Ids for new shapes that no story of the document uses yet.
#include "engine/model/word_document.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/model/ooxml.h"
#include "engine/package/part_name.h"

namespace inkveil::engine {
namespace {

constexpr unsigned kFirstVmlShapeId = 2048;  // Word numbers header shapes from _x0000_s2049

unsigned TrailingNumber(std::string_view text, std::string_view after) {
    const auto at = text.find(after);
    if (at == std::string_view::npos)
        return 0;
    unsigned value = 0;
    const char* begin = text.data() + at + after.size();
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

}  // namespace

std::vector<std::string> WordDocument::StoryPartNames() {
    std::vector<std::string> names{mainPart_};
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    for (const Relationship& relationship : relationships.All()) {
        const std::string type = TransitionalType(relationship.Type);
        if (!relationship.External &&
            (type == ooxml::kRelHeader || type == ooxml::kRelFooter ||
             type == ooxml::kRelFootnotes || type == ooxml::kRelEndnotes ||
             type == ooxml::kRelComments)) {
            names.push_back(relationships.TargetPart(relationship));
        }
    }
    return names;
}

// Finds the highest drawing id (wp:docPr) and VML shape number (o:spid "_x0000_sN") of every
// story. Parsed parts are walked; the others are searched as text, never kept in memory.
void WordDocument::ScanIds() {
    unsigned drawing = 0;
    unsigned vml = kFirstVmlShapeId;
    const auto seeText = [&](std::string_view text) {
        for (auto at = text.find("docPr"); at != std::string_view::npos;
             at = text.find("docPr", at + 5)) {
            const auto close = text.find('>', at);
            const auto id = text.find(" id=\"", at);
            if (id != std::string_view::npos && id < close) {
                drawing = std::max(drawing, TrailingNumber(text.substr(id), " id=\""));
            }
        }
        for (auto at = text.find("_x0000_s"); at != std::string_view::npos;
             at = text.find("_x0000_s", at + 8)) {
            vml = std::max(vml, TrailingNumber(text.substr(at), "_x0000_s"));
        }
    };
    const auto seeElement = [&](pugi::xml_node node) {
        // Most elements are w: ones; only drawing properties and VML shapes carry ids.
        const char* element = node.name();
        if (element[0] != 'w' || element[1] != ':') {
            if (EndsWith(element, ":docPr"))
                drawing = std::max(drawing, node.attribute("id").as_uint());
            if (const pugi::xml_attribute spid = node.attribute("o:spid"))
                vml = std::max(vml, TrailingNumber(spid.value(), "_x0000_s"));
        }
    };
    std::string scratch;  // for a part not kept until it is parsed
    for (const std::string& name : StoryPartNames()) {
        if (!package_->Has(name))
            continue;
        if (scan_ != nullptr && SamePart(name, mainPart_)) {
            // The scan kept the start tags of those elements, read as the tree reads them.
            for (pugi::xml_node tag : scanIdTags_)
                seeElement(tag);
            continue;
        }
        if (!package_->IsParsed(name)) {
            seeText(package_->StoredView(name, scratch));
            continue;
        }
        ForEachElement(package_->Xml(name).Root(), seeElement);
    }
    maxDrawingId_ = drawing;
    maxVmlShapeId_ = vml;
}

unsigned WordDocument::NewDrawingId() {
    if (!maxDrawingId_)
        ScanIds();
    return ++*maxDrawingId_;
}

unsigned WordDocument::NewVmlShapeId() {
    if (!maxVmlShapeId_)
        ScanIds();
    return ++*maxVmlShapeId_;
}

}  // namespace inkveil::engine
