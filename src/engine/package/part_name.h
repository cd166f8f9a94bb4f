// Part names of an Open Packaging Conventions package. Inside the engine a part is named by its
// zip entry name ("word/document.xml", no leading slash); the package itself is "".
#pragma once

#include <string>
#include <string_view>

namespace inkveil::engine {

std::string ToLowerAscii(std::string_view text);
bool EndsWith(std::string_view text, std::string_view end);

// The folder of a part, with its trailing slash ("word/" for "word/document.xml").
std::string PartFolder(std::string_view partName);

// The lower-case extension without its dot ("png" for "word/media/Image1.PNG").
std::string PartExtension(std::string_view partName);

// The part a relationship target names, seen from the part that holds the relationship.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);

// Whether a relative target climbs above the package's root ("../../x" from "word/a.xml").
bool ClimbsOutOfPackage(std::string_view sourcePart, std::string_view target);

// Whether the part is one of the package's own bookkeeping: [Content_Types].xml or a
// relationships part. No relationship may lead to one.
bool IsPackageBookkeeping(std::string_view partName);

// The target by which sourcePart refers to targetPart.
std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart);

// The relationships part of a part: "word/_rels/document.xml.rels", "_rels/.rels".
std::string RelationshipsPartOf(std::string_view partName);

// The name as written in [Content_Types].xml: with its leading slash.
inline std::string ContentTypeName(std::string_view partName) {
    return "/" + std::string(partName);
}

}  // namespace inkveil::engine
