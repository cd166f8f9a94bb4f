// The namespace prefixes the engine reads and writes markup with.
#pragma once

#include "engine/xml/xml_part.h"

namespace inkveil::engine {

// The root must be a WordprocessingML element with the w: prefix. The engine names elements
// by their usual prefixes (w:, r:, wp:, a:, v:, o:, mc: ...). A part
// whose root binds one of them to another namespace, or binds one of those namespaces to
// another prefix, would be misread and is refused with word::AutomationError.
void RequireUsualPrefixes(const XmlPart& part);

}  // namespace inkveil::engine
