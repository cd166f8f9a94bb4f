# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX-thread variant: the win32
# one lacks std::thread and cannot build GoogleTest). Test executables run under Wine.
#
#   cmake --preset windows-cross && cmake --build --preset windows-cross
#   tests/win/run-cross            (configures, builds and runs the suite in a Wine prefix)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(INKVEIL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INKVEIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INKVEIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${INKVEIL_MINGW_TRIPLET}-windres)

# Libraries for Windows are found in mingw-w64's own tree and, when given, in the folder that
# tools/build-windows-deps fills (Qt, libzip, pugixml, libdeflate, FreeType).
set(INKVEIL_WINDOWS_DEPS "" CACHE PATH "Windows libraries built by tools/build-windows-deps")
set(CMAKE_FIND_ROOT_PATH /usr/${INKVEIL_MINGW_TRIPLET})
if(INKVEIL_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${INKVEIL_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${INKVEIL_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries (libstdc++, libgcc, winpthread) go into every executable and DLL, so
# that they run on a bare Windows or in a fresh Wine prefix without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows 7 API level by default: everything the platform layer and the COM adapter call exists
# there. Qt 6 runs on Windows 10 only and needs its API level (0x0A00) for itself and for
# everything built with it; empty leaves the level to the headers.
set(INKVEIL_WIN32_WINNT 0x0601 CACHE STRING "_WIN32_WINNT of the cross build (empty: none)")
if(INKVEIL_WIN32_WINNT)
    set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=${INKVEIL_WIN32_WINNT} -DUNICODE -D_UNICODE")
else()
    set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INKVEIL_WINDOWS_DEPS INKVEIL_WIN32_WINNT)

# ctest and gtest's test discovery run the .exe files through Wine's 64-bit loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# Every test executable is listed when ctest runs, in the warmed-up Wine session, rather than
# right after it is linked.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Debian ships no GoogleTest for mingw; the tests build it from its sources instead.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/googletest-from-source CACHE PATH
    "GoogleTest built from /usr/src/googletest for the cross build")
