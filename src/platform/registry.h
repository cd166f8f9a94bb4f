// The one registry probe of the start-up checks.
#pragma once

#include <string>

namespace inkveil::platform {

// True when HKEY_LOCAL_MACHINE\subKey opens for reading. Always false where there is no
// registry.
bool LocalMachineKeyExists(const std::string& subKey);

}  // namespace inkveil::platform
