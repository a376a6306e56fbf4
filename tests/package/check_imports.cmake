# Checks what the unpacked package's programs and libraries load, as the
# system's loader sees it (objdump -p). On Windows every DLL they import is one
# of the system's or the headset library thinkgear64.dll, so no MinGW runtime
# DLL is needed beside them, and sampler.exe imports thinkgear64.dll. Elsewhere
# sampler needs libthinkgear64.so and finds it beside itself (run path
# $ORIGIN), and no file carries a run path into the build tree.
#   cmake -DPACKAGE_DIR=... -DOBJDUMP=... -DWINDOWS=ON|OFF -P check_imports.cmake
cmake_minimum_required(VERSION 3.20)
foreach(setting PACKAGE_DIR OBJDUMP)
  if(NOT ${setting})
    message(FATAL_ERROR "check_imports: ${setting} is not set")
  endif()
endforeach()

# What every 64-bit Windows has in its system folder.
set(system_dlls kernel32.dll msvcrt.dll ucrtbase.dll ntdll.dll user32.dll advapi32.dll
                shell32.dll ws2_32.dll mswsock.dll)

function(dump file result)
  execute_process(COMMAND ${OBJDUMP} -p ${file} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}:\n${out}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

function(check_windows file)
  dump(${file} out)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${out}")
  set(imports)
  foreach(line ${lines})
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" dll)
    list(APPEND imports ${dll})
    if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^api-ms-win-" AND
       NOT dll STREQUAL "thinkgear64.dll")
      message(FATAL_ERROR "${file} imports ${dll}, which a laboratory machine does not have")
    endif()
  endforeach()
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "sampler.exe" AND NOT "thinkgear64.dll" IN_LIST imports)
    message(FATAL_ERROR "sampler.exe does not import thinkgear64.dll: ${imports}")
  endif()
  message(STATUS "${name}: ${imports}")
endfunction()

function(check_elf file)
  dump(${file} out)
  string(REGEX MATCHALL "(RPATH|RUNPATH) +[^\r\n]+" paths "${out}")
  string(REGEX MATCHALL "NEEDED +[^\r\n]+" needed "${out}")
  get_filename_component(name ${file} NAME)
  foreach(path ${paths})
    if(NOT path MATCHES "^(RPATH|RUNPATH) +\\$ORIGIN$")
      message(FATAL_ERROR "${name} looks for libraries in another folder than its own: ${path}")
    endif()
  endforeach()
  if(name STREQUAL "sampler")
    if(NOT needed MATCHES "libthinkgear64\\.so" OR NOT paths)
      message(FATAL_ERROR "sampler does not load libthinkgear64.so from beside itself:\n${out}")
    endif()
  endif()
  message(STATUS "${name}: ${needed} ${paths}")
endfunction()

file(GLOB files ${PACKAGE_DIR}/bin/* ${PACKAGE_DIR}/stand-ins/*)
if(NOT files)
  message(FATAL_ERROR "nothing to check in ${PACKAGE_DIR}")
endif()
foreach(file ${files})
  if(WINDOWS)
    check_windows(${file})
  else()
    check_elf(${file})
  endif()
endforeach()
