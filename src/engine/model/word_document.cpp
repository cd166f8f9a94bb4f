#include "engine/model/word_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine_error.h"
#include "engine/model/measure.h"
#include "engine/model/ooxml.h"
#include "engine/model/story.h"
#include "engine/package/part_name.h"
#include "engine/xml/scanned_part.h"
#include "platform/utf8.h"

namespace inkveil::engine {
namespace {

// A new blank document's page as Word (Simplified Chinese) makes it: A4, margins of 2.54 cm
// and 3.17 cm, header 1.5 cm and footer 1.75 cm from the edge; in twips.
constexpr double kDefaultPageWidth = 11906, kDefaultPageHeight = 16838;
constexpr double kDefaultTopBottom = 1440, kDefaultLeftRight = 1800;
constexpr double kDefaultHeader = 851, kDefaultFooter = 992;
// Ten times Word's largest page (22 inches), in points: no page measure goes beyond it.
constexpr double kMaxPagePoints = 15840;

// A page measure of the section's properties; one that is not finite or beyond any page
// refuses the document, since every size and position derived from it would be as absurd.
double Measure(pugi::xml_node node, const char* attribute, double defaultTwips) {
    const char* text = node.attribute(attribute).value();
    const auto parsed = ParseTwipsMeasure(text);
    if (!parsed)
        return defaultTwips * ooxml::kPointsPerTwip;
    if (!std::isfinite(*parsed) || std::abs(*parsed) > kMaxPagePoints) {
        std::string shown(text);
        if (shown.size() > 40) {
            std::size_t cut = 40;
            while (cut > 0 && platform::IsUtf8Continuation(shown[cut]))
                --cut;
            shown = shown.substr(0, cut) + "…";
        }
        throw EngineError(std::string("页面设置 ") + node.name() + " " + attribute + "=\"" + shown +
                          "\" 不是合理的尺寸，文档已损坏，已拒绝处理。");
    }
    return *parsed;
}

// The sections' properties in the paragraphs of the body, also inside content controls and
// custom XML elements.
void CollectSectionProperties(pugi::xml_node body, std::vector<pugi::xml_node>& out) {
    WalkElements(body, [&](pugi::xml_node child) -> pugi::xml_node {
        const char* name = child.name();
        if (std::strcmp(name, "w:p") == 0) {
            if (pugi::xml_node sectPr = child.child("w:pPr").child("w:sectPr"))
                out.push_back(sectPr);
        } else if (std::strcmp(name, "w:sdt") == 0) {
            return child.child("w:sdtContent");
        } else if (std::strcmp(name, "w:customXml") == 0) {
            return child;
        }
        return {};
    });
}

}  // namespace

WordDocument::~WordDocument() = default;

std::unique_ptr<WordDocument> WordDocument::Open(const std::string& path) {
    std::unique_ptr<WordDocument> document(new WordDocument());
    document->package_ = Package::Open(path);
    Package& package = *document->package_;
    Relationships& packageRelationships = package.RelationshipsOf("");
    const Relationship* main = packageRelationships.FirstOfType(ooxml::kRelOfficeDocument);
    if (main == nullptr)
        throw EngineError("压缩包中没有 Word 文档主体，不是 Word 文档。");
    // A Strict Open XML document names its main part's relationship in Strict; what the
    // engine adds to it is written in Strict too.
    document->strict_ = main->Type != ooxml::kRelOfficeDocument;
    document->mainPart_ = packageRelationships.TargetPart(*main);
    if (!package.Has(document->mainPart_)) {
        throw EngineError("文档不完整：缺少文档主体部件 /" + document->mainPart_ + "。");
    }
    const std::string type = package.Types().TypeOf(document->mainPart_);
    if (std::find(std::begin(ooxml::kMainDocumentTypes), std::end(ooxml::kMainDocumentTypes),
                  type) == std::end(ooxml::kMainDocumentTypes)) {
        throw EngineError("这不是 Word 文档（文档主体的类型为“" + type + "”）。");
    }
    // A scan reads only what a job needs of the main part; a part it does not take (or that it
    // must leave to the tree) is parsed, and refused or read as before.
    const bool scanned = document->ScanMain();
    if (!scanned) {
        document->main_ = &package.Xml(document->mainPart_);
        if (std::strcmp(document->main_->Root().name(), "w:document") != 0) {
            throw EngineError("文档主体不是 WordprocessingML 文档，文档可能已损坏。");
        }
    }
    // Read now, so that a package whose relationships or pages no document can have is refused
    // before any work is done on it.
    package.RelationshipsOf(document->mainPart_);
    if (!scanned)
        document->ReadSections();
    for (std::size_t section = 0; section < document->SectionCount(); ++section)
        document->pages_.push_back(document->MeasurePage(section));
    return document;
}

void WordDocument::ReadSections() {
    const pugi::xml_node body = main_->Root().child("w:body");
    if (!body)
        throw EngineError("文档主体缺少正文（w:body），文档已损坏。");
    CollectSectionProperties(body, sections_);
    sections_.push_back(body.child("w:sectPr"));
}

// Measured once, when the document is opened: the engine changes no section's page.
PageMetrics WordDocument::PageSetup(std::size_t section) const {
    return pages_.at(section);
}

PageMetrics WordDocument::MeasurePage(std::size_t section) const {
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

Story& WordDocument::StoryOf(const std::string& partName) {
    const bool main = SamePart(partName, mainPart_);
    if (main)
        RequireMainTree();
    auto found = stories_.find(partName);
    if (found == stories_.end())
        found = stories_.emplace(PartName(partName), nullptr).first;
    // A header or footer is patched where it changes (see Story::Changing), from its original
    // bytes.
    const bool made = !found->second;
    if (made)
        found->second = std::make_unique<Story>(*this, package_->Xml(partName, !main));
    Story& story = *found->second;
    // Those the index of header and footer shapes reads stay open while it lives.
    if (!main && !listingShapes_ && story.IsHeaderOrFooter()) {
        NoteStoryUse(found->first);
        if (made)
            WriteOutStories(story);
    }
    return story;
}

void WordDocument::NoteStoryUse(const PartName& partName) {
    if (!storyUses_.empty() && storyUses_.back().first == partName)
        return;  // its last use already
    const std::uint64_t use = ++storyUse_;
    lastStoryUse_.insert_or_assign(partName, use);
    storyUses_.emplace_back(partName, use);
}

namespace {

// The header and footer stories open at a time: the pass works on one section's few at once.
constexpr std::size_t kOpenHeaderStories = 8;
// The stories looked at for one made: those still held go to the back of the line.
constexpr std::size_t kWriteOutTries = 4;

}  // namespace

bool WordDocument::HeldAsSettings(const std::string& partName) {
    // A package may name one part both as a header and as the settings, whose tree is kept.
    return settings_ && *settings_ != nullptr && *settings_ == &package_->Xml(partName);
}

void WordDocument::WriteOutStories(const Story& current) {
    // The index of header and footer shapes holds the shapes of all of them.
    if (listingShapes_ || headerFooterShapes_)
        return;
    std::size_t tries = 0;
    while (lastStoryUse_.size() > kOpenHeaderStories && !storyUses_.empty() &&
           tries < kWriteOutTries) {
        auto [name, use] = std::move(storyUses_.front());
        storyUses_.pop_front();
        const auto last = lastStoryUse_.find(name);
        if (last == lastStoryUse_.end() || last->second != use)
            continue;  // used again since
        ++tries;
        const auto found = stories_.find(name);
        const std::string& partName = name.Text();
        if (found == stories_.end() || !found->second || found->second.get() == &current ||
            found->second->ShapesHeldElsewhere() || !package_->IsParsed(partName) ||
            !package_->Has(partName) || HeldAsSettings(partName)) {
            storyUses_.emplace_back(std::move(name), use);
            continue;
        }
        // Its shapes' markup as the save would write it, then the part.
        found->second->RenderChangedShapes();
        package_->WriteOut(partName);
        stories_.erase(found);
        lastStoryUse_.erase(last);
    }
}

void WordDocument::RemoveBackground() {
    if (scanBackground_)
        RequireMainTree();
    if (pugi::xml_node background =
            scan_ != nullptr ? pugi::xml_node() : main_->Root().child("w:background")) {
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

void WordDocument::SaveAndClose() {
    for (auto& [name, story] : stories_)
        story->RenderChangedShapes();
    DropUnreferenced();
    package_->SaveAndClose();
}

}  // namespace inkveil::engine
