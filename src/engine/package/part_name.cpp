#include "engine/package/part_name.h"

#include <vector>

namespace inkveil::engine {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string PartFolder(std::string_view partName) {
    const auto slash = partName.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(partName.substr(0, slash + 1));
}

std::string PartExtension(std::string_view partName) {
    const auto dot = partName.rfind('.');
    const auto slash = partName.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return ToLowerAscii(partName.substr(dot + 1));
}

std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
    std::string path = PercentDecoded(target);
    const auto fragment = path.find_first_of("#?");
    if (fragment != std::string::npos)
        path.erase(fragment);
    if (path.empty() || path[0] != '/')
        path = PartFolder(sourcePart) + path;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

bool ClimbsOutOfPackage(std::string_view sourcePart, std::string_view target) {
    std::string path = PercentDecoded(target);
    const auto fragment = path.find_first_of("#?");
    if (fragment != std::string::npos)
        path.erase(fragment);
    if (!path.empty() && path[0] == '/')
        return false;
    std::ptrdiff_t depth = 0;
    const std::string folder = PartFolder(sourcePart);
    for (char c : folder)
        depth += c == '/' ? 1 : 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "..") {
            if (--depth < 0)
                return true;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

bool IsPackageBookkeeping(std::string_view partName) {
    const std::string lower = ToLowerAscii(partName);
    if (lower == "[content_types].xml")
        return true;
    const std::string folder = PartFolder(lower);
    return (folder == "_rels/" || EndsWith(folder, "/_rels/")) && EndsWith(lower, ".rels");
}

std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart) {
    const std::string folder = PartFolder(sourcePart);
    if (targetPart.substr(0, folder.size()) == folder) {
        return std::string(targetPart.substr(folder.size()));
    }
    return "/" + std::string(targetPart);
}

std::string RelationshipsPartOf(std::string_view partName) {
    const std::string folder = PartFolder(partName);
    return folder + "_rels/" + std::string(partName.substr(folder.size())) + ".rels";
}

}  // namespace inkveil::engine
