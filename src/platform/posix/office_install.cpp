/*
 * Lists the names and full paths under which LibreOffice may be installed, in the order they are
 * to be tried. The paths are candidates only: none of them is tested here for existence.
 */
#include "platform/office_install.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace inkveil::platform {

std::vector<std::string> LibreOfficeProgramNames() {
    return {"soffice", "libreoffice"};
}

std::vector<std::string> LibreOfficeInstallCandidates() {
    std::vector<std::string> candidates{"/usr/lib/libreoffice/program/soffice",
                                        "/usr/lib64/libreoffice/program/soffice",
                                        "/usr/local/lib/libreoffice/program/soffice"};
    // The Document Foundation's own packages install into /opt/libreofficeX.Y; the newest first.
    std::vector<std::string> opt;
    // A missing or unreadable /opt sets this and skips the loop. A failure midway ends the listing
    // but keeps the entries found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/opt", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("libreoffice")) {
            opt.push_back(entry->path().string() + "/program/soffice");
        }
    }
    // Sorting through reverse iterators gives descending text order, so libreoffice24.8 comes
    // before libreoffice24.2.
    std::sort(opt.rbegin(), opt.rend());
    candidates.insert(candidates.end(), opt.begin(), opt.end());
    candidates.push_back("/snap/bin/libreoffice");
    candidates.push_back("/var/lib/flatpak/exports/bin/org.libreoffice.LibreOffice");
    candidates.push_back("/Applications/LibreOffice.app/Contents/MacOS/soffice");
    return candidates;
}

}  // namespace inkveil::platform
