# Makes find_package(GTest) succeed in a cross build for which no GoogleTest binaries exist: the
# framework is built from the sources that Debian's googletest package installs.
set(INKVEIL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${INKVEIL_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "no GoogleTest sources in ${INKVEIL_GOOGLETEST_SOURCE}")
    return()
endif()

if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${INKVEIL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
    # Third-party code: the project's warning flags (and -Werror) are not applied to it.
    foreach(target gtest gtest_main gmock gmock_main)
        set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
    endforeach()
endif()

foreach(target gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${target})
        add_library(GTest::${target} ALIAS ${target})
    endif()
endforeach()
set(GTest_FOUND TRUE)
