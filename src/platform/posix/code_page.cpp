/*
 * Hands UTF-8 text back unchanged, so nothing is lost in conversion here.
 */
#include "platform/code_page.h"

namespace inkveil::platform {

std::string ToSystemCodePage(const std::string& utf8) {
    return utf8;
}

}  // namespace inkveil::platform
