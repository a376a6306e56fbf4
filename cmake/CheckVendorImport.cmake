# Builds the programs a second time the way a laboratory does with the
# vendor's headset library: EEG_THINKGEAR_LIBRARY names an import library
# (here the stand-in's own, copied elsewhere as if the vendor had shipped it).
# sampler.exe must then import thinkgear64.dll and its eight functions by name
# at load time, and no stand-in DLL may be built to sit beside it.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DIMPORT_LIBRARY=... -DOBJDUMP=...
#         -DGENERATOR=... -P CheckVendorImport.cmake
foreach(setting SOURCE_DIR WORK_DIR IMPORT_LIBRARY OBJDUMP GENERATOR)
  if(NOT ${setting})
    message(FATAL_ERROR "CheckVendorImport: ${setting} is not set")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
get_filename_component(library_name ${IMPORT_LIBRARY} NAME)
file(COPY ${IMPORT_LIBRARY} DESTINATION ${WORK_DIR}/vendor)

run("Configuring with the vendor's import library"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
    -DEEG_WARNINGS_AS_ERRORS=ON -DEEG_BUILD_TESTS=OFF
    -DEEG_THINKGEAR_LIBRARY=${WORK_DIR}/vendor/${library_name})
run("Building" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

if(EXISTS ${WORK_DIR}/build/bin/thinkgear64.dll)
  message(FATAL_ERROR "The stand-in thinkgear64.dll was built although the vendor's library was given")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${WORK_DIR}/build/bin/sampler.exe
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read sampler.exe")
endif()
# The imports of one DLL run from its "DLL Name:" line to the next blank line.
string(REGEX MATCH "DLL Name: thinkgear64\\.dll[^\n]*\n([^\n]+\n)*" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "sampler.exe does not import thinkgear64.dll:\n${dump}")
endif()
foreach(function TG_GetVersion TG_GetNewConnectionId TG_SetStreamLog TG_SetDataLog
                 TG_Connect TG_ReadPackets TG_GetValueStatus TG_GetValue)
  if(NOT imports MATCHES "[ \t]${function}\n")
    message(FATAL_ERROR "sampler.exe does not import ${function} from thinkgear64.dll:\n${imports}")
  endif()
endforeach()
message(STATUS "sampler.exe imports thinkgear64.dll and its eight functions")
