# GoogleTest is built from the sources Debian's googletest package installs, so
# the same code serves the native, the sanitized and the MinGW build.
set(EEG_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${EEG_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${EEG_GTEST_SOURCE_DIR}; "
                      "install Debian's googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${EEG_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Test cases are listed when CTest runs rather than when a test program is
# linked: a cross-built program can only be listed through the emulator, and
# building should not need Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

if(CMAKE_CROSSCOMPILING AND EEG_WINE_PREFIX)
  # The build makes the Wine prefix once (it takes a while), so that listing
  # and running the first tests does not run into their time limits.
  add_custom_command(
    OUTPUT ${EEG_WINE_PREFIX}/system.reg
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${EEG_WINE_PREFIX}
            bash ${PROJECT_SOURCE_DIR}/scripts/wine-setup.sh
    COMMENT "Preparing the Wine prefix ${EEG_WINE_PREFIX}"
    VERBATIM)
  add_custom_target(eeg_wine_prefix ALL DEPENDS ${EEG_WINE_PREFIX}/system.reg)
endif()
