// The order in which Windows Explorer lists names: letters without regard to case, and runs of
// digits by their value, so that "doc2" comes before "doc10".
#pragma once

#include <string_view>

namespace inkveil {

// True when a comes before b. Names that differ only in letter case or in leading zeros are
// still told apart (by their bytes), so that the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace inkveil
