// A WordprocessingML document: the main part and its sections, the headers and footers, the
// settings, the shapes of every story, and writing it all back.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/model/inserted_shape.h"
#include "engine/model/ooxml.h"
#include "engine/package/package.h"

namespace inkveil::engine {

class Story;
class ScannedXmlPart;
struct ShapeRecord;
using ShapeHandle = std::shared_ptr<ShapeRecord>;

// The ids of relationships that attributes in subtree name: only the attributes that refer to
// relationships, or any attribute at all.
enum class IdAttributes { References, Any };
std::set<std::string> RelationshipIdsIn(pugi::xml_node subtree, const Relationships& relationships,
                                        IdAttributes which);

enum class HeaderKind { Primary = 1, FirstPage = 2, EvenPages = 3 };

// A section's page, in points.
struct PageMetrics {
    double Top = 0, Bottom = 0, Left = 0, Right = 0, Header = 0, Footer = 0;
    double Width = 0, Height = 0;
};

class WordDocument {
  public:
    // Throws EngineError describing why the file is no document the engine can use.
    static std::unique_ptr<WordDocument> Open(const std::string& path);
    ~WordDocument();

    Package& Parts() { return *package_; }
    const std::string& MainPartName() const { return mainPart_; }
    // The main part's tree, read now if the part was scanned (see ScannedXmlPart).
    XmlPart& Main();

    // Saved as Strict Open XML: new markup in its namespaces and units.
    bool IsStrict() const { return strict_; }
    const ooxml::Vocabulary& Names() const {
        return strict_ ? ooxml::kStrict : ooxml::kTransitional;
    }
    // The type a new relationship of this document is written with.
    std::string RelationshipType(const char* transitionalType) const {
        return strict_ ? StrictType(transitionalType) : std::string(transitionalType);
    }

    std::size_t SectionCount() const { return sections_.size(); }
    PageMetrics PageSetup(std::size_t section) const;

    // Primary always; first page with the section's title page setting; even pages with the
    // document's even-and-odd setting.
    bool HeaderExists(std::size_t section, HeaderKind kind);
    // Whether the section shows the previous section's header of that kind: it has no
    // reference of its own. Never for the first section.
    bool LinksToPrevious(std::size_t section, HeaderKind kind) const;
    // The header shown on the section's first page.
    HeaderKind FirstPageHeader(std::size_t section);
    // The header part in force for the section, inherited from earlier sections when the
    // section has no reference of its own; nothing when no section up to it has one.
    std::optional<std::string> ResolveHeader(std::size_t section, HeaderKind kind);
    // The header part in force, created when there is none: one empty paragraph that takes
    // no height, so the body stays where it was.
    std::string EnsureHeader(std::size_t section, HeaderKind kind);
    // Every header and footer part a section refers to, in the order of the references.
    const std::vector<std::string>& HeaderFooterParts();
    // The floating shapes of all those parts, in that order: kept up to date as shapes are
    // deleted, made again after one is added or a header is made.
    const std::vector<ShapeHandle>& HeaderFooterShapes();

    Story& StoryOf(const std::string& partName);
    Story& MainStory() { return StoryOf(mainPart_); }

    // Removes the page background and the setting that shows it.
    void RemoveBackground();

    // Ids for new shapes, unique across every story of the document.
    unsigned NewDrawingId();
    unsigned NewVmlShapeId();
    // The markup of the document's last new VML shapes, copied into the next ones like them.
    ShapeMarkupCache& ShapeMarkup() { return shapeMarkup_; }

    // Relationship ids of sourcePart that deleted markup referred to: dropped at save when
    // nothing refers to them any more, with the parts only they reached.
    void NoteReleasedIds(const std::string& sourcePart, const std::set<std::string>& ids);
    // Whether deleted markup of sourcePart released relationship ids: its tree is searched
    // for the ones still named before the save.
    bool ReleasedIdsOf(const std::string& sourcePart) const {
        return releasedIds_.contains(sourcePart);
    }

    void SaveAndClose();

    // What a story reports of its shapes, for the index of the header and footer shapes.
    void ShapeAdded(const Story& story);
    void ShapeDeleted(const ShapeRecord& shape);

  private:
    WordDocument() = default;
    void ReadSections();
    PageMetrics MeasurePage(std::size_t section) const;
    // Reads the main part without a tree when the scan takes it; false when it is parsed.
    bool ScanMain();
    // The main part's tree from here on, with what changed in its scan's fragments.
    void RequireMainTree();
    void MainElementChanged(pugi::xml_node element);
    void DeclareMainNamespace(const char* prefix, const char* uri);
    XmlPart* Settings();
    // Whether the settings, not read as a tree yet, do not even name w:evenAndOddHeaders: the
    // question most headers ask of them, answered without parsing them (found once).
    bool SettingsLackEvenAndOddHeaders();
    pugi::xml_node EnsureSectionProperties(std::size_t section);
    // The reference of that kind in force for the section: its own or an earlier section's.
    pugi::xml_node NearestReference(std::size_t section, HeaderKind kind);
    std::vector<std::string> StoryPartNames();
    // Notes that the header or footer story was used; a story made anew may have others
    // written out (see WriteOutStories).
    void NoteStoryUse(const PartName& partName);
    // Writes out the header and footer stories used longest ago (see Package::WriteOut) while
    // more than a few are open and nothing else holds their shapes: the document pass goes
    // through the sections in turn, and a story it comes back to is read again from what was
    // written.
    void WriteOutStories(const Story& current);
    // Whether the part is the settings part, whose tree is kept from its first reading.
    bool HeldAsSettings(const std::string& partName);
    void ScanIds();
    void DropUnreferenced();

    std::unique_ptr<Package> package_;
    bool strict_ = false;
    std::string mainPart_;
    XmlPart* main_ = nullptr;                 // the tree, once read
    ScannedXmlPart* scan_ = nullptr;          // until then, when the part was scanned
    pugi::xml_node scanRoot_;                 // the root's start tag, a fragment of the scan
    std::vector<pugi::xml_node> scanIdTags_;  // the start tags ScanIds reads, fragments too
    bool scanBackground_ = false;             // the root has a w:background
    std::vector<pugi::xml_node> sections_;    // the sectPr of each; empty for a body without one
    std::vector<PageMetrics> pages_;          // of each section
    // For each kind of header, the reference in force for each section; empty until needed.
    std::array<std::vector<pugi::xml_node>, 3> nearestReferences_;
    std::optional<XmlPart*> settings_;
    std::optional<bool> settingsLackEvenAndOdd_;
    std::optional<std::vector<std::string>> headerFooterParts_;  // until a header is made
    std::optional<std::vector<ShapeHandle>> headerFooterShapes_;
    PartHashMap<std::unique_ptr<Story>> stories_;
    // The header and footer stories open, with their last use, and their uses in order (an
    // entry older than its story's last use is passed over).
    PartHashMap<std::uint64_t> lastStoryUse_;
    std::deque<std::pair<PartName, std::uint64_t>> storyUses_;
    std::uint64_t storyUse_ = 0;
    bool listingShapes_ = false;  // HeaderFooterShapes at work: its stories stay open
    std::optional<unsigned> maxDrawingId_;
    std::optional<unsigned> maxVmlShapeId_;
    PartMap<std::set<std::string>> releasedIds_;  // by source part
    ShapeMarkupCache shapeMarkup_;
};

}  // namespace inkveil::engine
