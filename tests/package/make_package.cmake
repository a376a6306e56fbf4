# Makes the package with CPack from the build tree's CPackConfig.cmake into
# WORK_DIR/made (nothing is built: the tree is packaged as it stands), unpacks
# it into the fresh folder WORK_DIR/unpacked and checks its layout: one folder
# named as the package, holding bin/ with the programs, stand-ins/ with exactly
# the stand-ins, and LAB-GUIDE.txt; no test, benchmark, GoogleTest or import
# library anywhere, and no stand-in among the programs.
#   cmake -DCPACK=... -DCPACK_CONFIG=... -DWORK_DIR=... -DARCHIVE=NAME
#         -DPROGRAMS=a,b -DSTAND_INS=c,d -P make_package.cmake
cmake_minimum_required(VERSION 3.20)
foreach(setting CPACK CPACK_CONFIG WORK_DIR ARCHIVE PROGRAMS STAND_INS)
  if(NOT ${setting})
    message(FATAL_ERROR "make_package: ${setting} is not set")
  endif()
endforeach()
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "," ";" STAND_INS "${STAND_INS}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/made ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CPACK_CONFIG} -B ${WORK_DIR}/made
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${out}")
endif()
if(NOT EXISTS ${WORK_DIR}/made/${ARCHIVE})
  file(GLOB made RELATIVE ${WORK_DIR}/made ${WORK_DIR}/made/*)
  message(FATAL_ERROR "cpack made no ${ARCHIVE}, only: ${made}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/made/${ARCHIVE}
                WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not unpack ${ARCHIVE}")
endif()

function(expect_entries folder wanted)
  file(GLOB found LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(SORT found)
  list(SORT wanted)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${folder} holds \"${found}\" where \"${wanted}\" belongs")
  endif()
endfunction()

string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top ${ARCHIVE})
set(root ${WORK_DIR}/unpacked/${top})
expect_entries(${WORK_DIR}/unpacked "${top}")
expect_entries(${root} "LAB-GUIDE.txt;bin;stand-ins")
expect_entries(${root}/stand-ins "${STAND_INS}")

file(GLOB shipped LIST_DIRECTORIES true RELATIVE ${root}/bin ${root}/bin/*)
foreach(program ${PROGRAMS})
  if(NOT program IN_LIST shipped)
    message(FATAL_ERROR "bin/ lacks ${program}: ${shipped}")
  endif()
endforeach()
foreach(name ${shipped})
  if(IS_DIRECTORY ${root}/bin/${name} OR name IN_LIST STAND_INS)
    message(FATAL_ERROR "bin/ holds ${name}, which is no program of ours")
  endif()
endforeach()

file(GLOB_RECURSE everything RELATIVE ${root} ${root}/*)
foreach(name ${everything})
  string(TOLOWER ${name} lower)
  if(lower MATCHES "test|bench|gtest|gmock|fuzz|\\.a$|\\.lib$|\\.exp$|\\.pdb$")
    message(FATAL_ERROR "the package holds ${name}: tests, benchmarks and import libraries stay "
                        "in the build")
  endif()
endforeach()
message(STATUS "${ARCHIVE}: ${everything}")
