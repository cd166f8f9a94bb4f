// Text as it may stand in markup.
#pragma once

#include <string>

#include "platform/utf8.h"

namespace inkveil::engine {

// The code points of UTF-8 text; a malformed byte counts as U+FFFD.
using platform::DecodeUtf8;

// The text with what XML 1.0 cannot hold left out (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF) and malformed UTF-8 replaced by U+FFFD.
std::string XmlSafeText(const std::string& utf8);

}  // namespace inkveil::engine
