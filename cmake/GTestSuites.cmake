# Run by CTest when it reads the tests of one test program: the program's
# cases, as it lists them, become CTest tests, each run in one process. A
# suite of more than HALVETORN_SUITES_BATCH cases is split into tests of that
# many, "MemTable.1", "MemTable.2", ... A suite named in HALVETORN_SUITES_ALONE
# (the program's long tests) is a test of its own named after it. The other
# suites go together, in the order listed, into tests of up to
# HALVETORN_SUITES_PACK cases named after their suites, "MapColors+MapRect";
# a suite alone there keeps its own name. The list is made again only when
# the program or its include file is newer than the list kept beside it.
#
# Set by the program's include file: HALVETORN_SUITES_PROGRAM,
# HALVETORN_SUITES_DIR (where the cases run), HALVETORN_SUITES_FILE (the
# tests kept), HALVETORN_SUITES_BATCH, HALVETORN_SUITES_PACK,
# HALVETORN_SUITES_ALONE, HALVETORN_SUITES_INCLUDE (that file). Leaves the
# tests' names in HALVETORN_SUITES_TESTS for the include file to give them
# their properties.

# Appends to the caller's script a test of that name running the cases the
# filter picks.
macro(halvetorn_suites_add test filter)
  string(APPEND script
         "add_test([==[${test}]==] [==[${HALVETORN_SUITES_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "list(APPEND HALVETORN_SUITES_TESTS [==[${test}]==])\n")
endmacro()

function(halvetorn_suites_write)
  execute_process(COMMAND "${HALVETORN_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${HALVETORN_SUITES_DIR}"
                  TIMEOUT 300
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  get_filename_component(program_name "${HALVETORN_SUITES_PROGRAM}" NAME)
  if(NOT result EQUAL 0)
    # Reported as a failing test of its own rather than lost: the listing is
    # run again as that test's command, which prints why.
    file(WRITE "${HALVETORN_SUITES_FILE}.new"
         "add_test([==[${program_name}.ListingTheTests]==] [==[${HALVETORN_SUITES_PROGRAM}]==] --gtest_list_tests)\n"
         "list(APPEND HALVETORN_SUITES_TESTS [==[${program_name}.ListingTheTests]==])\n")
    file(RENAME "${HALVETORN_SUITES_FILE}.new" "${HALVETORN_SUITES_FILE}")
    return()
  endif()

  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite})
    elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
      list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  set(packName "")
  set(packFilter "")
  set(packCount 0)
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    if(count EQUAL 0)
      continue()
    endif()
    list(FIND HALVETORN_SUITES_ALONE "${suite}" alone)
    if(count LESS_EQUAL HALVETORN_SUITES_BATCH AND alone EQUAL -1)
      math(EXPR packed "${packCount} + ${count}")
      if(packed GREATER HALVETORN_SUITES_PACK AND NOT packName STREQUAL "")
        halvetorn_suites_add("${packName}" "${packFilter}")
        set(packName "")
        set(packFilter "")
        set(packCount 0)
      endif()
      if(packName STREQUAL "")
        set(packName "${suite}")
        set(packFilter "${suite}.*")
      else()
        string(APPEND packName "+${suite}")
        string(APPEND packFilter ":${suite}.*")
      endif()
      math(EXPR packCount "${packCount} + ${count}")
      continue()
    endif()
    if(count LESS_EQUAL HALVETORN_SUITES_BATCH)
      halvetorn_suites_add("${suite}" "${suite}.*")
      continue()
    endif()
    set(part 0)
    set(filter "")
    set(inPart 0)
    set(left ${count})
    foreach(case IN LISTS cases_${suite})
      if(filter STREQUAL "")
        set(filter "${suite}.${case}")
      else()
        string(APPEND filter ":${suite}.${case}")
      endif()
      math(EXPR inPart "${inPart} + 1")
      math(EXPR left "${left} - 1")
      if(inPart EQUAL HALVETORN_SUITES_BATCH OR left EQUAL 0)
        math(EXPR part "${part} + 1")
        halvetorn_suites_add("${suite}.${part}" "${filter}")
        set(filter "")
        set(inPart 0)
      endif()
    endforeach()
  endforeach()
  if(NOT packName STREQUAL "")
    halvetorn_suites_add("${packName}" "${packFilter}")
  endif()
  file(WRITE "${HALVETORN_SUITES_FILE}.new" "${script}")
  file(RENAME "${HALVETORN_SUITES_FILE}.new" "${HALVETORN_SUITES_FILE}")
endfunction()

if(NOT EXISTS "${HALVETORN_SUITES_PROGRAM}")
  # Not built (yet): a test that says so.
  get_filename_component(program_name "${HALVETORN_SUITES_PROGRAM}" NAME)
  add_test("${program_name}_NOT_BUILT" "${program_name}_NOT_BUILT")
  set(HALVETORN_SUITES_TESTS)
else()
  if(NOT EXISTS "${HALVETORN_SUITES_FILE}" OR "${HALVETORN_SUITES_PROGRAM}" IS_NEWER_THAN "${HALVETORN_SUITES_FILE}"
     OR "${HALVETORN_SUITES_INCLUDE}" IS_NEWER_THAN "${HALVETORN_SUITES_FILE}")
    halvetorn_suites_write()
  endif()
  set(HALVETORN_SUITES_TESTS)
  include("${HALVETORN_SUITES_FILE}")
endif()
