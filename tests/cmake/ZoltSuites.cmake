# One CTest test per GoogleTest suite of a test program: the cases of a suite
# share one process (the window programs build every window once per process,
# not once per case). The suites are listed when CTest starts, so a test
# program is never run while it is being built.
#
# Run by CTest from the include file that zolt_add_suites() writes; the
# variables come from that file.

function(zolt_register_suites exe prefix workdir timeout environment only)
  if(NOT EXISTS "${exe}")
    add_test("${prefix}.NOT_BUILT" "${exe}")
    return()
  endif()
  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    # The listing itself failed: a test that runs it shows why.
    add_test("${prefix}.LISTING_FAILED" "${exe}" --gtest_list_tests)
    set_tests_properties("${prefix}.LISTING_FAILED" PROPERTIES ENVIRONMENT "${environment}" WORKING_DIRECTORY "${workdir}")
    return()
  endif()
  # Comments behind a case name (type or parameter values) may hold anything.
  string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.[ ]*$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    if(only AND NOT suite MATCHES "${only}")
      continue()
    endif()
    string(REPLACE "/" "." name "${suite}")
    # Each suite runs in a folder of its own: what one writes to its current
    # folder (logs, captures, exports) is never read by another running beside it.
    set(folder "${workdir}/current/${prefix}.${name}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    add_test("${prefix}.${name}" "${exe}" "--gtest_filter=${suite}.*" --gtest_brief=1)
    # More cases first: the long suites do not end up alone at the end of the run.
    set_tests_properties("${prefix}.${name}" PROPERTIES
      ENVIRONMENT "${environment}"
      WORKING_DIRECTORY "${folder}"
      TIMEOUT "${timeout}"
      COST "${cases_${suite}}")
  endforeach()
endfunction()
