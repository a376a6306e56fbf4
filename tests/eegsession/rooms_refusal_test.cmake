# Checks that rooms_test.cmake refuses what it must: small trees of rooms,
# each with one include, checked one by one; an include against the order
# (a verb's table taken from another verb, a format that uses a verb) fails
# the check and names the file, while the same include from formats/ passes.
#   cmake -DROOMS_TEST=.../rooms_test.cmake -DWORK_DIR=... -P rooms_refusal_test.cmake
cmake_minimum_required(VERSION 3.20)
foreach(setting ROOMS_TEST WORK_DIR)
  if(NOT ${setting})
    message(FATAL_ERROR "rooms_refusal_test: ${setting} is not set")
  endif()
endforeach()

# Each case: the including file, the header it includes, and the text the
# check prints (a refusal's words, or the count of files when it passes).
set(cases
  "study/study_table.cpp|bids/tsv_table.h|study may not use bids"
  "study/study_page.cpp|view/page_text.h|study may not use view"
  "watch/state_json.cpp|bids/json_text.h|watch may not use bids"
  "formats/tsv_table.cpp|bids/bids_names.h|formats may not use bids"
  "formats/json_text.cpp|output/output_file.h|formats may not use output"
  "session/input_file.cpp|formats/tsv_table.h|session may not use formats"
  "study/study_table.cpp|formats/tsv_table.h|files of eegsession/ depend one way"
  "bids/bids_add.cpp|formats/json_text.h|files of eegsession/ depend one way"
  "view/page.cpp|formats/png_image.h|files of eegsession/ depend one way")
set(faults "")
set(number 0)
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 source)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  math(EXPR number "${number} + 1")
  set(tree ${WORK_DIR}/case${number})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${header} "#pragma once\n")
  file(WRITE ${tree}/${source} "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${ROOMS_TEST}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(passes FALSE)
  if(expected MATCHES "depend one way$")
    set(passes TRUE)
  endif()
  if(passes AND NOT status EQUAL 0)
    list(APPEND faults "${source} including ${header} was refused:\n${out}")
  elseif(NOT passes AND status EQUAL 0)
    list(APPEND faults "${source} including ${header} passed")
  elseif(NOT out MATCHES "${expected}")
    list(APPEND faults "${source} including ${header}: no '${expected}' in:\n${out}")
  elseif(NOT passes AND NOT out MATCHES "${source}: includes ${header}")
    list(APPEND faults "${source} including ${header}: the refusal names neither:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "rooms_test.cmake judged wrongly:\n  ${text}")
endif()
message(STATUS "rooms_test.cmake judged ${number} includes rightly")
