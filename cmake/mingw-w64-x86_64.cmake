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

set(CMAKE_FIND_ROOT_PATH /usr/${INKVEIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime libraries (libstdc++, libgcc, winpthread) go into every executable and DLL, so
# that they run on a bare Windows or in a fresh Wine prefix without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows 7 API level: everything the platform layer and the COM adapter call exists there.
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DUNICODE -D_UNICODE")

# ctest and gtest's test discovery run the .exe files through Wine's 64-bit loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# Every test executable is listed when ctest runs, in the warmed-up Wine session, rather than
# right after it is linked.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Debian ships no GoogleTest for mingw; the tests build it from its sources instead.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/googletest-from-source CACHE PATH
    "GoogleTest built from /usr/src/googletest for the cross build")
