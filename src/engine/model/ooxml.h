// Names of Office Open XML: namespaces, relationship types, content types.
#pragma once

namespace inkveil::engine::ooxml {

// The transitional namespaces. XML compares namespaces character by character, so a change of even
// one letter's case makes another namespace.
inline constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// For attributes such as r:id and r:embed; the relationship types further down begin with the same
// text but are values of their own.
inline constexpr const char* kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
// Besides naming the pic: elements, it is the uri of a:graphicData, which tells a reader what the
// graphic holds.
inline constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* kNsChart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
// The charts Office 2016 added (treemap, waterfall ...).
inline constexpr const char* kNsChartEx =
    "http://schemas.microsoft.com/office/drawing/2014/chartex";
inline constexpr const char* kNsWps =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr const char* kNsWpg =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
// The VML namespaces, this one and the two below, have no entry in Vocabulary: a header's picture
// is written with them in either kind of document.
inline constexpr const char* kNsV = "urn:schemas-microsoft-com:vml";
inline constexpr const char* kNsO = "urn:schemas-microsoft-com:office:office";
inline constexpr const char* kNsW10 = "urn:schemas-microsoft-com:office:word";
// What Strict Open XML names them.
inline constexpr const char* kNsStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
// A different string from kNsR, so r: has to be declared from the document's vocabulary for
// r:embed to be understood.
inline constexpr const char* kNsStrictR = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr const char* kNsStrictWp =
    "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing";
inline constexpr const char* kNsStrictA = "http://purl.oclc.org/ooxml/drawingml/main";
inline constexpr const char* kNsStrictPic = "http://purl.oclc.org/ooxml/drawingml/picture";
inline constexpr const char* kNsStrictChart = "http://purl.oclc.org/ooxml/drawingml/chart";
inline constexpr const char* kNsMarkupCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Relationship types say what a target is to the part that refers to it. These are the
// transitional spellings.
inline constexpr const char* kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kRelHeader =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr const char* kRelFooter =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
inline constexpr const char* kRelSettings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
inline constexpr const char* kRelImage =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kRelFootnotes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
inline constexpr const char* kRelEndnotes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";
inline constexpr const char* kRelComments =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";

// Says what the header part itself is, where kRelHeader describes the link to it; a package needs
// both for a header.
inline constexpr const char* kTypeHeader =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";

// Main document parts the engine works on: documents, macro-enabled documents, templates.
inline constexpr const char* kMainDocumentTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

// The namespaces a document writes new markup in: transitional, or Strict Open XML.
struct Vocabulary {
    // kTransitional and kStrict fill these by position: members put in another order would still
    // compile and bind the prefixes to the wrong namespaces.
    const char* W;
    const char* R;
    const char* Wp;
    const char* A;
    const char* Pic;
};
inline constexpr Vocabulary kTransitional{kNsW, kNsR, kNsWp, kNsA, kNsPic};
// RenderPicture takes its a: and pic: namespaces from here when the shape's Strict is set, and
// from kTransitional otherwise.
inline constexpr Vocabulary kStrict{kNsStrictW, kNsStrictR, kNsStrictWp, kNsStrictA, kNsStrictPic};

// Points per unit.
inline constexpr double kPointsPerTwip = 1.0 / 20.0;
// This one runs the other way, in units per point: an inch is 914400 EMU and 72 points, so a point
// is 12700. Multiply points by it to get EMU.
inline constexpr double kEmuPerPoint = 12700.0;

}  // namespace inkveil::engine::ooxml
