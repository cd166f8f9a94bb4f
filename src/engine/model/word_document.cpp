#include "engine/model/word_document.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/model/measure.h"
#include "engine/model/namespaces.h"
#include "engine/model/ooxml.h"
#include "engine/model/story.h"
#include "engine/package/part_name.h"
#include "watermark/word.h"

namespace inkveil::engine {
namespace {

[[noreturn]] void Fail(const std::string& description) {
    throw word::AutomationError(description);
}

// A new blank document's page as Word (Simplified Chinese) makes it: A4, margins of 2.54 cm
// and 3.17 cm, header 1.5 cm and footer 1.75 cm from the edge; in twips.
constexpr double kDefaultPageWidth = 11906, kDefaultPageHeight = 16838;
constexpr double kDefaultTopBottom = 1440, kDefaultLeftRight = 1800;
constexpr double kDefaultHeader = 851, kDefaultFooter = 992;

constexpr unsigned kFirstVmlShapeId = 2048;  // Word numbers header shapes from _x0000_s2049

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

double Measure(pugi::xml_node node, const char* attribute, double defaultTwips) {
    const auto parsed = ParseTwipsMeasure(node.attribute(attribute).value());
    return parsed ? *parsed : defaultTwips * ooxml::kPointsPerTwip;
}

void CollectSectionProperties(pugi::xml_node container, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node child : container.children()) {
        const char* name = child.name();
        if (std::strcmp(name, "w:p") == 0) {
            if (pugi::xml_node sectPr = child.child("w:pPr").child("w:sectPr")) {
                out.push_back(sectPr);
            }
        } else if (std::strcmp(name, "w:sdt") == 0) {
            CollectSectionProperties(child.child("w:sdtContent"), out);
        } else if (std::strcmp(name, "w:customXml") == 0) {
            CollectSectionProperties(child, out);
        }
    }
}

unsigned TrailingNumber(std::string_view text, std::string_view after) {
    const auto at = text.find(after);
    if (at == std::string_view::npos)
        return 0;
    unsigned value = 0;
    const char* begin = text.data() + at + after.size();
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The part whose relationships a .rels part holds; nothing when the name is no .rels name.
std::optional<std::string> SourceOfRelationshipsPart(const std::string& relsName) {
    const std::string folder = PartFolder(relsName);
    const std::string file = relsName.substr(folder.size());
    if (!EndsWith(folder, "_rels/") || !EndsWith(ToLowerAscii(file), ".rels"))
        return std::nullopt;
    return folder.substr(0, folder.size() - 6) + file.substr(0, file.size() - 5);
}

}  // namespace

std::set<std::string> RelationshipIdsIn(pugi::xml_node subtree, const Relationships& relationships,
                                        IdAttributes which) {
    // Markup names relationships in r: attributes (r:id, r:embed, r:link ...) and in VML's
    // o:relid; any other attribute with such a value is only counted as a use.
    const auto counts = [which](const char* name) {
        return which == IdAttributes::Any || std::strncmp(name, "r:", 2) == 0 ||
               std::strcmp(name, "o:relid") == 0;
    };
    std::set<std::string> ids;
    const auto visit = [&](pugi::xml_node node, auto& self) -> void {
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (counts(attribute.name()) && relationships.ById(attribute.value()) != nullptr)
                ids.insert(attribute.value());
        }
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element)
                self(child, self);
        }
    };
    visit(subtree, visit);
    return ids;
}

WordDocument::~WordDocument() = default;

std::unique_ptr<WordDocument> WordDocument::Open(const std::string& path) {
    std::unique_ptr<WordDocument> document(new WordDocument());
    document->package_ = Package::Open(path);
    Package& package = *document->package_;
    Relationships& packageRelationships = package.RelationshipsOf("");
    const Relationship* main = packageRelationships.FirstOfType(ooxml::kRelOfficeDocument);
    if (main == nullptr) {
        if (packageRelationships.FirstOfType(ooxml::kRelStrictOfficeDocument) != nullptr) {
            Fail("文档采用 Strict Open XML 格式保存，内置引擎不支持这种格式。");
        }
        Fail("压缩包中没有 Word 文档主体，不是 Word 文档。");
    }
    document->mainPart_ = packageRelationships.TargetPart(*main);
    if (!package.Has(document->mainPart_)) {
        Fail("文档不完整：缺少文档主体部件 /" + document->mainPart_ + "。");
    }
    const std::string type = package.Types().TypeOf(document->mainPart_);
    if (std::find(std::begin(ooxml::kMainDocumentTypes), std::end(ooxml::kMainDocumentTypes),
                  type) == std::end(ooxml::kMainDocumentTypes)) {
        Fail("这不是 Word 文档（文档主体的类型为“" + type + "”）。");
    }
    document->main_ = &package.Xml(document->mainPart_);
    RequireUsualPrefixes(*document->main_);
    if (std::strcmp(document->main_->Root().name(), "w:document") != 0) {
        Fail("文档主体不是 WordprocessingML 文档，文档可能已损坏。");
    }
    document->ReadSections();
    return document;
}

void WordDocument::ReadSections() {
    const pugi::xml_node body = main_->Root().child("w:body");
    if (!body)
        Fail("文档主体缺少正文（w:body），文档已损坏。");
    CollectSectionProperties(body, sections_);
    sections_.push_back(body.child("w:sectPr"));
}

PageMetrics WordDocument::PageSetup(std::size_t section) const {
    const pugi::xml_node sectPr = sections_.at(section);
    const pugi::xml_node size = sectPr.child("w:pgSz");
    const pugi::xml_node margins = sectPr.child("w:pgMar");
    PageMetrics page;
    page.Width = Measure(size, "w:w", kDefaultPageWidth);
    page.Height = Measure(size, "w:h", kDefaultPageHeight);
    page.Top = Measure(margins, "w:top", kDefaultTopBottom);
    page.Bottom = Measure(margins, "w:bottom", kDefaultTopBottom);
    page.Left = Measure(margins, "w:left", kDefaultLeftRight);
    page.Right = Measure(margins, "w:right", kDefaultLeftRight);
    page.Header = Measure(margins, "w:header", kDefaultHeader);
    page.Footer = Measure(margins, "w:footer", kDefaultFooter);
    return page;
}

XmlPart* WordDocument::Settings() {
    if (!settings_) {
        const Relationships& relationships = package_->RelationshipsOf(mainPart_);
        const Relationship* settings = relationships.FirstOfType(ooxml::kRelSettings);
        settings_ = nullptr;
        if (settings != nullptr && package_->Has(relationships.TargetPart(*settings))) {
            settings_ = &package_->Xml(relationships.TargetPart(*settings));
        }
    }
    return *settings_;
}

bool WordDocument::HeaderExists(std::size_t section, HeaderKind kind) {
    switch (kind) {
        case HeaderKind::FirstPage:
            return IsOn(sections_.at(section).child("w:titlePg"));
        case HeaderKind::EvenPages: {
            XmlPart* settings = Settings();
            return settings != nullptr && IsOn(settings->Root().child("w:evenAndOddHeaders"));
        }
        case HeaderKind::Primary:
            break;
    }
    return true;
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

std::optional<std::string> WordDocument::ResolveHeader(std::size_t section, HeaderKind kind) {
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    for (std::size_t s = section + 1; s-- > 0;) {
        for (pugi::xml_node reference : sections_.at(s).children("w:headerReference")) {
            if (std::strcmp(reference.attribute("w:type").value(), HeaderTypeName(kind)) != 0) {
                continue;
            }
            const Relationship* target = relationships.ById(reference.attribute("r:id").value());
            if (target != nullptr && package_->Has(relationships.TargetPart(*target))) {
                return relationships.TargetPart(*target);
            }
        }
    }
    return std::nullopt;
}

pugi::xml_node WordDocument::EnsureSectionProperties(std::size_t section) {
    if (!sections_.at(section)) {
        sections_[section] = main_->Root().child("w:body").append_child("w:sectPr");
    }
    return sections_[section];
}

// Like Word, a header that exists nowhere is made where the chain of linked headers begins:
// in the first section, whose header every later section without its own inherits.
std::string WordDocument::EnsureHeader(std::size_t section, HeaderKind kind) {
    if (auto existing = ResolveHeader(section, kind))
        return *existing;
    const std::string partName = package_->FreeName(PartFolder(mainPart_), "header", "xml");
    package_->AddXml(partName,
                     std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                 "<w:hdr xmlns:w=\"") +
                         ooxml::kNsW + "\" xmlns:r=\"" + ooxml::kNsR + "\"><w:p/></w:hdr>",
                     ooxml::kTypeHeader);
    const std::string id = package_->RelationshipsOf(mainPart_).Add(ooxml::kRelHeader, partName);
    pugi::xml_node sectPr = EnsureSectionProperties(0);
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
    main_->DeclareNamespace("r", ooxml::kNsR);
    main_->MarkChanged();
    return partName;
}

std::vector<std::string> WordDocument::HeaderFooterParts() {
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    std::vector<std::string> parts;
    std::set<std::string> seen;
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
            if (package_->Has(part) && seen.insert(ToLowerAscii(part)).second) {
                parts.push_back(std::move(part));
            }
        }
    }
    return parts;
}

Story& WordDocument::StoryOf(const std::string& partName) {
    auto& story = stories_[ToLowerAscii(partName)];
    if (!story)
        story = std::make_unique<Story>(*this, package_->Xml(partName));
    return *story;
}

void WordDocument::RemoveBackground() {
    if (pugi::xml_node background = main_->Root().child("w:background")) {
        NoteReleasedIds(mainPart_,
                        RelationshipIdsIn(background, package_->RelationshipsOf(mainPart_),
                                          IdAttributes::References));
        main_->Root().remove_child(background);
        main_->MarkChanged();
    }
    if (XmlPart* settings = Settings()) {
        if (pugi::xml_node display = settings->Root().child("w:displayBackgroundShape")) {
            settings->Root().remove_child(display);
            settings->MarkChanged();
        }
    }
}

std::vector<std::string> WordDocument::StoryPartNames() {
    std::vector<std::string> names{mainPart_};
    const Relationships& relationships = package_->RelationshipsOf(mainPart_);
    for (const Relationship& relationship : relationships.All()) {
        const std::string& type = relationship.Type;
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
    for (const std::string& name : StoryPartNames()) {
        if (!package_->Has(name))
            continue;
        if (!package_->IsParsed(name)) {
            seeText(package_->StoredBytes(name));
            continue;
        }
        const auto visit = [&](pugi::xml_node node, auto& self) -> void {
            if (EndsWith(node.name(), ":docPr")) {
                drawing = std::max(drawing, node.attribute("id").as_uint());
            }
            if (const pugi::xml_attribute spid = node.attribute("o:spid")) {
                vml = std::max(vml, TrailingNumber(spid.value(), "_x0000_s"));
            }
            for (pugi::xml_node child : node.children()) {
                if (child.type() == pugi::node_element)
                    self(child, self);
            }
        };
        visit(package_->Xml(name).Root(), visit);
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

void WordDocument::NoteReleasedIds(const std::string& sourcePart,
                                   const std::set<std::string>& ids) {
    releasedIds_[sourcePart].insert(ids.begin(), ids.end());
}

void WordDocument::DropUnreferenced() {
    std::vector<std::string> candidates;
    for (const auto& [source, ids] : releasedIds_) {
        if (!package_->Has(source))
            continue;
        Relationships& relationships = package_->RelationshipsOf(source);
        const std::set<std::string> used =
            RelationshipIdsIn(package_->Xml(source).Root(), relationships, IdAttributes::Any);
        for (const std::string& id : ids) {
            const Relationship* relationship = relationships.ById(id);
            if (relationship == nullptr || used.contains(id))
                continue;
            if (!relationship->External)
                candidates.push_back(relationships.TargetPart(*relationship));
            relationships.Remove(id);
        }
    }
    while (!candidates.empty()) {
        const std::string part = candidates.back();
        candidates.pop_back();
        if (!package_->Has(part))
            continue;
        bool referenced = false;
        for (const std::string& name : package_->PartNames()) {
            const auto source = SourceOfRelationshipsPart(name);
            if (!source || ToLowerAscii(*source) == ToLowerAscii(part))
                continue;
            const Relationships& relationships = package_->RelationshipsOf(*source);
            for (const Relationship& relationship : relationships.All()) {
                if (!relationship.External &&
                    ToLowerAscii(relationships.TargetPart(relationship)) == ToLowerAscii(part)) {
                    referenced = true;
                }
            }
        }
        if (referenced)
            continue;
        const Relationships& own = package_->RelationshipsOf(part);
        for (const Relationship& relationship : own.All()) {
            if (!relationship.External)
                candidates.push_back(own.TargetPart(relationship));
        }
        package_->Drop(part);
    }
}

void WordDocument::SaveAndClose() {
    DropUnreferenced();
    package_->SaveAndClose();
}

}  // namespace inkveil::engine
