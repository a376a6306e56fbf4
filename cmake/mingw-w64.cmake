# Cross-builds the Windows programs with MinGW-w64 and runs what CTest starts
# under Wine, so the Windows suite runs on a Linux machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(EEG_MINGW_PREFIX x86_64-w64-mingw32)

# The POSIX thread model is the one whose C++ runtime has std::thread and
# std::mutex, which the tests and stand-ins may use.
set(CMAKE_C_COMPILER ${EEG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EEG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${EEG_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${EEG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The runtime is linked statically so the programs and the stand-in DLL need no
# MinGW DLLs beside them, on a laboratory machine as under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
# Likewise zlib: its static libz.a, so no zlib1.dll needs to ship.
set(ZLIB_USE_STATIC_LIBS ON)

# CTest starts every Windows executable through this wrapper: it keeps Wine
# quiet and gives the build a Wine prefix of its own, made on first use.
set(EEG_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
    "Wine prefix the Windows tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${EEG_WINE_PREFIX}")
