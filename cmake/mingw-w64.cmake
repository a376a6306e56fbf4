# Cross-builds the Windows programs with MinGW-w64 and runs what CTest starts
# under Wine, so the Windows suite runs on a Linux machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(EEG_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${EEG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EEG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${EEG_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${EEG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The runtime is linked statically so the programs need no MinGW DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

find_program(EEG_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${EEG_WINE})
