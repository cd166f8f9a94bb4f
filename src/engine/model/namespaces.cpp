/*
 * Holds the namespace declarations on a part's root against a table of usual prefixes and their
 * namespaces, and throws at the first that disagrees. Declarations that match the table in neither
 * prefix nor namespace pass, and a usual prefix may be missing, except w, which the root itself
 * must use.
 */
#include "engine/model/namespaces.h"

#include <cstring>
#include <string>

#include "engine/model/ooxml.h"
#include "watermark/word.h"

namespace inkveil::engine {
namespace {

struct UsualPrefix {
    const char* Prefix;
    const char* Uri;
};

constexpr UsualPrefix kUsualPrefixes[] = {
    {"w", ooxml::kNsW},
    {"r", ooxml::kNsR},
    {"wp", ooxml::kNsWp},
    {"a", ooxml::kNsA},
    {"pic", ooxml::kNsPic},
    {"wps", ooxml::kNsWps},
    {"wpg", ooxml::kNsWpg},
    {"v", ooxml::kNsV},
    {"o", ooxml::kNsO},
    {"w10", ooxml::kNsW10},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
};

}  // namespace

void RequireUsualPrefixes(const XmlPart& part) {
    const auto refuse = [&](const std::string& what) {
        throw word::AutomationError("文档部件 /" + part.Name() +
                                    " 的 XML 命名空间前缀不是通常的写法（" + what +
                                    "），内置引擎无法安全处理。");
    };
    // A missing xmlns:w reads as an empty string and is refused too.
    if (std::strncmp(part.Root().name(), "w:", 2) != 0 ||
        std::strcmp(part.Root().attribute("xmlns:w").value(), ooxml::kNsW) != 0) {
        refuse(part.Root().name());
    }
    for (pugi::xml_attribute attribute : part.Root().attributes()) {
        const char* name = attribute.name();
        if (std::strncmp(name, "xmlns:", 6) != 0)
            continue;
        for (const UsualPrefix& usual : kUsualPrefixes) {
            const bool samePrefix = std::strcmp(name + 6, usual.Prefix) == 0;
            const bool sameUri = std::strcmp(attribute.value(), usual.Uri) == 0;
            // Both must match or neither: xmlns:a with another namespace fails at the row of a,
            // and xmlns:x with the namespace of w fails at the row of w.
            if (samePrefix != sameUri)
                refuse(name);
        }
    }
}

}  // namespace inkveil::engine
