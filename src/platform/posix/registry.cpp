#include "platform/registry.h"

namespace inkveil::platform {

bool LocalMachineKeyExists(const std::string& /*subKey*/) {
    return false;
}

}  // namespace inkveil::platform
