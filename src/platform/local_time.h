// The local time of a moment, safe to call from any thread (std::localtime is not).
#pragma once

#include <ctime>

namespace inkveil::platform {

inline std::tm LocalTime(std::time_t time) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

}  // namespace inkveil::platform
