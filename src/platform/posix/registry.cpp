/*
 * Answers both registry probes with false, whatever name is passed in.
 */
#include "platform/registry.h"

namespace inkveil::platform {

bool LocalMachineKeyExists(const std::string& /*subKey*/) {
    return false;
}

bool AutomationClassRegistered(const std::string& /*progId*/) {
    return false;
}

}  // namespace inkveil::platform
