#include "libreoffice/file_url.h"

namespace inkveil::libreoffice {

std::string FileUrl(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    if (absolutePath.empty() || (absolutePath.front() != '/' && absolutePath.front() != '\\')) {
        url += '/';  // a drive letter: file:///C:/...
    }
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/') {
            url += '/';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_' || c == '~' || c == ':') {
            url += c;
        } else {
            url += '%';
            // High half first: byte 0xC3 gives %C3.
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        }
    }
    return url;
}

}  // namespace inkveil::libreoffice
