// The one registry probe of the start-up checks.
#pragma once

#include <string>

namespace inkveil::platform {

// True when HKEY_LOCAL_MACHINE\subKey opens for reading. Always false where there is no
// registry.
bool LocalMachineKeyExists(const std::string& subKey);

// True when an automation class of that programmatic identifier ("Word.Application") is
// registered, for the machine or for this user. Always false where there is no registry.
bool AutomationClassRegistered(const std::string& progId);

}  // namespace inkveil::platform
