// The main part read without a tree: the root's start tag, each section's properties and the
// start tags that carry shape ids are all a watermark needs of it. The tree is read when a job
// needs more (the body's shapes, the background, a body without section properties), with what
// changed in the fragments carried over.
#include <optional>
#include <stdexcept>

#include "engine/engine_error.h"
#include "engine/model/word_document.h"
#include "engine/package/part_name.h"
#include "engine/xml/scanned_part.h"

namespace inkveil::engine {
namespace {

// Finds what WordDocument reads of the tree, element by element: the sections' properties as
// CollectSectionProperties and the body's own find them, the background, and the elements
// ScanIds reads ids from.
class MainPartVisitor {
  public:
    // Gives the element a role from its parent's role and its own name, so that place counts as
    // well as name: a w:sectPr in a paragraph of a table is passed over, because w:tbl has the
    // role Other and so has everything below it. The root has depth 1.
    void StartElement(std::string_view name, std::size_t begin, std::size_t depth) {
        Role role = Role::Other;
        if (depth == 1) {
            role = Role::Root;
            usable_ = name == "w:document";
            root_.Begin = begin;
        } else {
            // A reference into levels_, good only until the push_back below, which may move the
            // levels.
            Level& parent = levels_.back();
            // Marks the child as seen and tells whether it was the first; a later one of its kind
            // stays Other. The call sets the flag, so the test of the name has to stand before it.
            const auto first = [&](bool& seen) {
                const bool was = seen;
                seen = true;
                return !was;
            };
            switch (parent.Kind) {
                case Role::Root:
                    if (name == "w:body" && first(parent.First)) {
                        role = Role::Body;
                        body_ = true;
                    } else if (name == "w:background" && first(parent.Second)) {
                        background_ = true;
                    }
                    break;
                case Role::Body:
                case Role::Container:
                    if (name == "w:p") {
                        role = Role::Paragraph;
                    } else if (name == "w:sdt") {
                        role = Role::Sdt;
                    } else if (name == "w:customXml") {
                        role = Role::Container;
                    } else if (parent.Kind == Role::Body && name == "w:sectPr" &&
                               first(parent.First)) {
                        // Only directly in the body: a w:sectPr straight inside a content control
                        // or custom XML gets no role.
                        role = Role::BodySection;
                    }
                    break;
                case Role::Paragraph:
                    if (name == "w:pPr" && first(parent.First))
                        role = Role::ParagraphProperties;
                    break;
                case Role::ParagraphProperties:
                    if (name == "w:sectPr" && first(parent.First))
                        role = Role::Section;
                    break;
                case Role::Sdt:
                    if (name == "w:sdtContent" && first(parent.First))
                        role = Role::Container;
                    break;
                default:
                    break;
            }
        }
        levels_.push_back({role, begin});
        // Names with the w: prefix are ruled out first, so neither a w:docPr nor an o:spid on a w:
        // element makes a candidate. With another prefix docPr counts, as in wp:docPr.
        const bool wordprocessing = name.size() >= 2 && name[0] == 'w' && name[1] == ':';
        idCandidate_ = !wordprocessing && EndsWith(name, ":docPr");
        idsLookedAt_ = !wordprocessing;
        tagBegin_ = begin;
    }

    // Runs between StartElement and StartTagEnd of the same element. The value is not needed here,
    // since the whole start tag is kept as a fragment.
    void Attribute(std::string_view name, std::string_view) {
        if (idsLookedAt_ && name == "o:spid")
            idCandidate_ = true;
    }

    void StartTagEnd(std::size_t end) {
        // One level is open at the end of a start tag only when that tag is the root's own; a
        // child would have added a second.
        if (levels_.size() == 1) {
            root_.End = end;
            root_.StartTagOnly = true;
        }
        if (idCandidate_)
            ids_.push_back({tagBegin_, end, true});
        idCandidate_ = false;
    }

    // A section's range is known only when it ends. Sections cannot nest, as what lies within one
    // is Other, so sections_ stays in document order.
    void EndElement(std::size_t end) {
        const Level level = levels_.back();
        levels_.pop_back();
        if (level.Kind == Role::Section)
            sections_.push_back({level.Begin, end, false});
        else if (level.Kind == Role::BodySection)
            bodySection_ = ScanFragment{level.Begin, end, false};
    }

    // Serves during the scan and after it: while elements are open only the root's name counts,
    // and once all are closed a w:body must have been seen too.
    bool Usable() const { return usable_ && (!levels_.empty() || body_); }

    // Ordered by kind and not by place: the root, the paragraphs' sections, the body's section if
    // there is one, the id tags. ScanMain takes the fragments apart in this order, so the two must
    // change together.
    std::vector<ScanFragment> Wanted() const {
        std::vector<ScanFragment> wanted{root_};
        wanted.insert(wanted.end(), sections_.begin(), sections_.end());
        if (bodySection_)
            wanted.push_back(*bodySection_);
        wanted.insert(wanted.end(), ids_.begin(), ids_.end());
        return wanted;
    }

    std::size_t ParagraphSections() const { return sections_.size(); }
    bool BodySection() const { return bodySection_.has_value(); }
    bool Background() const { return background_; }

  private:
    enum class Role : unsigned char {
        Other,
        Root,
        Body,
        Container,  // walked like the body: a content control's content, custom XML
        Paragraph,
        ParagraphProperties,
        Sdt,
        Section,      // in a paragraph's properties
        BodySection,  // the body's own
    };
    struct Level {
        Role Kind;
        std::size_t Begin;
        bool First = false;   // the child that counts was seen (the body, a w:pPr, a w:sectPr ...)
        bool Second = false;  // the root's background
    };

    // The open elements, the innermost last.
    std::vector<Level> levels_;
    bool usable_ = true;
    bool body_ = false;
    bool background_ = false;
    ScanFragment root_;
    std::vector<ScanFragment> sections_;
    std::optional<ScanFragment> bodySection_;
    std::vector<ScanFragment> ids_;
    bool idCandidate_ = false;
    // Whether an o:spid on the current start tag would count; false for w: elements.
    bool idsLookedAt_ = false;
    std::size_t tagBegin_ = 0;
};

// Makes to an element of the tree what was made to its fragment: the same attributes and content.
void CopyElement(pugi::xml_node from, pugi::xml_node to) {
    // The element itself stays, so handles to it remain good; only its attributes and children are
    // replaced, by copies, as the two nodes belong to different documents.
    while (pugi::xml_attribute attribute = to.first_attribute())
        to.remove_attribute(attribute);
    while (pugi::xml_node child = to.first_child())
        to.remove_child(child);
    for (pugi::xml_attribute attribute : from.attributes())
        to.append_copy(attribute);
    for (pugi::xml_node child : from.children())
        to.append_copy(child);
}

}  // namespace

// Scans the main part and hands its fragments out to the root, the sections and the id tags. On
// false only scan_ has been set, to null, and no member is left half filled.
bool WordDocument::ScanMain() {
    MainPartVisitor visitor;
    scan_ = package_->Scan(mainPart_, [&](const std::string& name, std::string& bytes) {
        return ScannedXmlPart::Scan(name, bytes, visitor);
    });
    if (scan_ == nullptr)
        return false;
    const std::vector<pugi::xml_node>& fragments = scan_->Fragments();
    // Walks the fragments in the order of Wanted. With two paragraph sections and a body section,
    // 0 is the root, 1 and 2 are the paragraphs', 3 is the body's, and the id tags start at 4.
    std::size_t next = 0;
    scanRoot_ = fragments[next++];
    for (std::size_t s = 0; s < visitor.ParagraphSections(); ++s)
        sections_.push_back(fragments[next++]);
    // An empty node stands in when the body has no section properties, so the last entry is the
    // body's in either case.
    sections_.push_back(visitor.BodySection() ? fragments[next++] : pugi::xml_node());
    scanIdTags_.assign(fragments.begin() + static_cast<std::ptrdiff_t>(next), fragments.end());
    scanBackground_ = visitor.Background();
    return true;
}

// Changes over from the fragments to the whole tree; without a scan there is nothing to do, so it
// may be called repeatedly. Section nodes taken before the call belong to the fragments and must
// not be used after it.
void WordDocument::RequireMainTree() {
    if (scan_ == nullptr)
        return;
    // Owns the fragments until the function returns, which lets their changes be copied into the
    // tree below.
    std::unique_ptr<ScannedXmlPart> scanned = package_->ParseScanned(mainPart_);
    scan_ = nullptr;
    scanRoot_ = pugi::xml_node();
    scanIdTags_.clear();
    main_ = &package_->Xml(mainPart_);
    const std::vector<pugi::xml_node> scannedSections = std::move(sections_);
    sections_.clear();
    ReadSections();
    // The loop below pairs old and new sections by index; with differing counts a change would
    // land in the wrong section.
    if (sections_.size() != scannedSections.size())
        throw std::logic_error("the main part's sections differ from its scan");
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        // An empty node, a body without section properties, has nothing to carry over. Unchanged
        // sections are left alone and not marked as changed.
        if (scannedSections[s] && scanned->FragmentChanged(scannedSections[s])) {
            CopyElement(scannedSections[s], sections_[s]);
            main_->MarkElementChanged(sections_[s]);
        }
    }
    // The copied elements may use prefixes that were declared only on the scanned root.
    for (const auto& [prefix, uri] : scanned->AddedDeclarations())
        main_->DeclareNamespace(prefix.c_str(), uri.c_str());
    // What was found by way of the old section nodes has to be looked up again, as those nodes end
    // with scanned.
    for (auto& nearest : nearestReferences_)
        nearest.clear();
}

// The element must come from the form now in use: a fragment while scan_ is set, the tree
// afterwards.
void WordDocument::MainElementChanged(pugi::xml_node element) {
    if (scan_ != nullptr) {
        scan_->MarkFragmentChanged(element);
    } else {
        main_->MarkElementChanged(element);
    }
}

void WordDocument::DeclareMainNamespace(const char* prefix, const char* uri) {
    if (scan_ != nullptr) {
        scan_->DeclareNamespace(scanRoot_, prefix, uri);
    } else {
        main_->DeclareNamespace(prefix, uri);
    }
}

// Asking for the part ends the scanned state, so section nodes must be fetched after this call,
// not before.
XmlPart& WordDocument::Main() {
    RequireMainTree();
    return *main_;
}

}  // namespace inkveil::engine
