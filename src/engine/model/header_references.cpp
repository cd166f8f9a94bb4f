// Which header a section shows, and making one where the document has none.
#include "engine/model/word_document.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/model/ooxml.h"
#include "engine/model/story.h"
#include "engine/package/part_name.h"
#include "engine/xml/scanned_part.h"

namespace inkveil::engine {
namespace {

const char* HeaderTypeName(HeaderKind kind) {
    switch (kind) {
        case HeaderKind::FirstPage:
            return "first";
        case HeaderKind::EvenPages:
            return "even";
        case HeaderKind::Primary:
            break;
    }
    return "default";
}

bool IsOn(pugi::xml_node node) {
    if (!node)
        return false;
    const pugi::xml_attribute value = node.attribute("w:val");
    if (!value)
        return true;
    const std::string text = ToLowerAscii(value.value());
    return text != "false" && text != "0" && text != "off";
}

}  // namespace

bool WordDocument::HeaderExists(std::size_t section, HeaderKind kind) {
    switch (kind) {
        case HeaderKind::FirstPage:
            return IsOn(sections_.at(section).child("w:titlePg"));
        case HeaderKind::EvenPages: {
            if (!settings_ && SettingsLackEvenAndOddHeaders())
                return false;
            XmlPart* settings = Settings();
            return settings != nullptr && IsOn(settings->Root().child("w:evenAndOddHeaders"));
        }
        case HeaderKind::Primary:
            break;
    }
    return true;
}

bool WordDocument::SettingsLackEvenAndOddHeaders() {
    if (!settingsLackEvenAndOdd_) {
        // An element's name is spelt out in the bytes (no reference can stand for it): settings
        // that do not hold the name have no such element, whatever their prefix.
        const Relationships& relationships = package_->RelationshipsOf(mainPart_);
        const Relationship* settings = relationships.FirstOfType(ooxml::kRelSettings);
        bool lack = true;
        if (settings != nullptr) {
            const std::string part = relationships.TargetPart(*settings);
            if (package_->Has(part)) {
                std::string scratch;
                const std::string_view bytes = package_->StoredView(part, scratch);
                // Only settings the parser reads as they are answer for their parse: others
                // (in UTF-16, whose names are not spelt in single bytes; damaged; binding a
                // prefix twice) are parsed, which reads them or refuses the document.
                lack = !package_->IsParsed(part) &&
                       bytes.find("evenAndOddHeaders") == std::string_view::npos &&
                       ReadsAsTheParserWould(bytes);
            }
        }
        settingsLackEvenAndOdd_ = lack;
    }
    return *settingsLackEvenAndOdd_;
}

// Without a distinct first page, the first page shows the even-page header when its number is
// even: a section whose numbering restarts at an even number, or one that begins on an even
// page. Any other first page is taken to be odd.
HeaderKind WordDocument::FirstPageHeader(std::size_t section) {
    const pugi::xml_node sectPr = sections_.at(section);
    if (HeaderExists(section, HeaderKind::FirstPage))
        return HeaderKind::FirstPage;
    if (!HeaderExists(section, HeaderKind::EvenPages))
        return HeaderKind::Primary;
    bool even = false;
    if (const pugi::xml_attribute start = sectPr.child("w:pgNumType").attribute("w:start")) {
        even = start.as_int() % 2 == 0;
    } else if (section > 0) {
        even = std::strcmp(sectPr.child("w:type").attribute("w:val").value(), "evenPage") == 0;
    }
    return even ? HeaderKind::EvenPages : HeaderKind::Primary;
}

bool WordDocument::LinksToPrevious(std::size_t section, HeaderKind kind) const {
    if (section == 0)
        return false;
    for (pugi::xml_node reference : sections_.at(section).children("w:headerReference")) {
        if (std::strcmp(reference.attribute("w:type").value(), HeaderTypeName(kind)) == 0)
            return false;
    }
    return true;
}

// Found for every section in one pass the first time, so that asking for each section in turn
// does not walk back over all the earlier ones.
pugi::xml_node WordDocument::NearestReference(std::size_t section, HeaderKind kind) {
    std::vector<pugi::xml_node>& nearest = nearestReferences_[static_cast<std::size_t>(kind) - 1];
    if (nearest.size() != sections_.size()) {
        nearest.assign(sections_.size(), pugi::xml_node());
        pugi::xml_node inherited;
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            for (pugi::xml_node reference : sections_[s].children("w:headerReference")) {
                if (std::strcmp(reference.attribute("w:type").value(), HeaderTypeName(kind)) == 0) {
                    inherited = reference;
                    break;
                }
            }
            nearest[s] = inherited;
        }
    }
    return nearest.at(section);
}

std::optional<std::string> WordDocument::ResolveHeader(std::size_t section, HeaderKind kind) {
    const pugi::xml_node reference = NearestReference(section, kind);
    if (!reference)
        return std::nullopt;
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    const Relationship* target = relationships.ById(reference.attribute("r:id").value());
    if (target == nullptr || target->External)
        return std::nullopt;
    std::string part = relationships.TargetPart(*target);
    if (!package_->Has(part))
        return std::nullopt;  // a broken reference shows no header
    return part;
}

pugi::xml_node WordDocument::EnsureSectionProperties(std::size_t section) {
    if (!sections_.at(section)) {
        sections_[section] = main_->Root().child("w:body").append_child("w:sectPr");
    }
    for (auto& nearest : nearestReferences_)
        nearest.clear();
    return sections_[section];
}

// Like Word, a header that exists nowhere is made where the chain of linked headers begins:
// in the first section, whose header every later section without its own inherits. A
// reference to a part that is missing gets the new part instead.
std::string WordDocument::EnsureHeader(std::size_t section, HeaderKind kind) {
    if (auto existing = ResolveHeader(section, kind))
        return *existing;
    const std::string partName = package_->FreeName(PartFolder(mainPart_), "header", "xml");
    headerFooterParts_.reset();
    headerFooterShapes_.reset();
    package_->AddXml(partName,
                     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<w:hdr xmlns:w=\"") +
                         Names().W + "\" xmlns:r=\"" + Names().R +
                         "\"><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\""
                         " w:lineRule=\"exact\"/></w:pPr></w:p></w:hdr>",
                     ooxml::kTypeHeader);
    const std::string id =
        package_->RelationshipsOf(mainPart_).Add(RelationshipType(ooxml::kRelHeader), partName);
    // Only the section's properties change in the main part (and the root may declare r:),
    // so that it is written as its original bytes with those patched.
    DeclareMainNamespace("r", Names().R);
    // A broken reference is mended in place; else the first section gets a new one.
    if (pugi::xml_node broken = NearestReference(section, kind)) {
        pugi::xml_attribute target = broken.attribute("r:id");
        if (!target)
            target = broken.append_attribute("r:id");
        target.set_value(id.c_str());
        MainElementChanged(broken.parent());
        return partName;
    }
    const bool hadProperties = static_cast<bool>(sections_.at(0));
    if (!hadProperties)
        RequireMainTree();  // the body gets its properties: the part is written whole
    pugi::xml_node sectPr = EnsureSectionProperties(0);
    if (hadProperties) {
        MainElementChanged(sectPr);
    } else {
        main_->MarkChanged();
    }
    pugi::xml_node last;
    for (pugi::xml_node child : sectPr.children()) {
        if (std::strcmp(child.name(), "w:headerReference") == 0 ||
            std::strcmp(child.name(), "w:footerReference") == 0) {
            last = child;
        }
    }
    pugi::xml_node reference = last ? sectPr.insert_child_after("w:headerReference", last)
                                    : sectPr.prepend_child("w:headerReference");
    reference.append_attribute("w:type") = HeaderTypeName(kind);
    reference.append_attribute("r:id") = id.c_str();
    nearestReferences_[static_cast<std::size_t>(kind) - 1].clear();
    return partName;
}

const std::vector<std::string>& WordDocument::HeaderFooterParts() {
    if (headerFooterParts_)
        return *headerFooterParts_;
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    std::vector<std::string> parts;
    PartSet seen;
    for (pugi::xml_node sectPr : sections_) {
        for (pugi::xml_node child : sectPr.children()) {
            if (std::strcmp(child.name(), "w:headerReference") != 0 &&
                std::strcmp(child.name(), "w:footerReference") != 0) {
                continue;
            }
            const Relationship* target = relationships.ById(child.attribute("r:id").value());
            if (target == nullptr)
                continue;
            std::string part = relationships.TargetPart(*target);
            if (package_->Has(part) && seen.emplace(part).second) {
                parts.push_back(std::move(part));
            }
        }
    }
    return headerFooterParts_.emplace(std::move(parts));
}

}  // namespace inkveil::engine

namespace inkveil::engine {

const std::vector<ShapeHandle>& WordDocument::HeaderFooterShapes() {
    if (headerFooterShapes_)
        return *headerFooterShapes_;
    std::vector<ShapeHandle> shapes;
    // The stories stay open: the index holds their shapes.
    struct Listing {
        bool& Flag;
        explicit Listing(bool& flag) : Flag(flag) { Flag = true; }
        ~Listing() { Flag = false; }
    } listing(listingShapes_);
    for (const std::string& part : HeaderFooterParts()) {
        const auto& found = StoryOf(part).Floating();
        shapes.insert(shapes.end(), found.begin(), found.end());
    }
    return headerFooterShapes_.emplace(std::move(shapes));
}

void WordDocument::ShapeAdded(const Story& story) {
    if (story.IsHeaderOrFooter())
        headerFooterShapes_.reset();
}

// Shapes are mostly deleted from the last one back: the search starts at the end.
void WordDocument::ShapeDeleted(const ShapeRecord& shape) {
    if (!headerFooterShapes_)
        return;
    auto& shapes = *headerFooterShapes_;
    const auto found = std::find_if(shapes.rbegin(), shapes.rend(),
                                    [&](const ShapeHandle& h) { return h.get() == &shape; });
    if (found != shapes.rend())
        shapes.erase(std::next(found).base());
}

}  // namespace inkveil::engine
