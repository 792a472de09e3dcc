# Every folder is one target made of the sources lying in it, so adding a unit
# means adding its .h/.cpp pair and nothing else. A folder's main.cpp, when it
# has one, is the entry of its executable and stays out of the library.

# Texts in the libraries are QString: a char* or a QString meets the other
# only through a conversion that names its encoding, and a URL only through
# QUrl's own parsing.
set(HALVETORN_LIBRARY_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)

# Units whose sums must not change between builds (distances, fuel totals).
set(HALVETORN_EXACT_FP_OPTIONS -ffp-contract=off)

function(halvetorn_collect out dir)
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# The sources of a target are compiled a few to a unit: the header code they
# share (Qt's inline containers and templates, the test framework's) is parsed
# and generated once per batch instead of once per source. Each batch is a
# file of the build including its sources by their path below the tree's top,
# so it is the same for every clone of the tree and ccache shares it between
# them. A source that defines a macro before its includes, and a source named
# ALONE by its folder, keeps a unit of its own. (The batches take the place of
# precompiled headers. GCC's image of the common headers, 200-350 MB, took
# about as long to load as the headers took to parse. Clang's saved a sixth of
# the fuzzers' build, but each clone of the tree makes an image of its own
# paths, and ccache then served not one object to a second clone.)
#
# halvetorn_unity(<out> <target> <batch> [MOC] ALONE <sources...> SOURCES <sources...>)
# Sets <out> to the units <target> compiles: batches of up to <batch> sources
# (1: each on its own). A source put in a batch is marked as not compiled by
# itself in the calling folder, so it must belong to no other target there.
# MOC: the target's moc output (its mocs_compilation.cpp) is compiled at the
# end of its last batch rather than as a unit of its own, which parsed the Qt
# headers once more for every library; the target must have AUTOMOC on.
function(halvetorn_unity out name batch)
  cmake_parse_arguments(A "MOC" "" "ALONE;SOURCES" ${ARGN})
  set(named_alone)
  foreach(src ${A_ALONE})
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND named_alone ${src})
  endforeach()
  set(alone)
  set(batched)
  foreach(src ${A_SOURCES})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${src} first REGEX "^#(define|include) " LIMIT_COUNT 1)
    if(first MATCHES "^#define" OR batch LESS_EQUAL 1 OR src IN_LIST named_alone)
      list(APPEND alone ${src})
    else()
      list(APPEND batched ${src})
    endif()
  endforeach()
  set(units ${alone})
  set(index 0)
  set(count 0)
  set(content)
  list(LENGTH batched left)
  foreach(src ${batched})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND content "#include \"${relative}\"\n")
    set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL batch OR left EQUAL 0)
      if(left EQUAL 0 AND A_MOC)
        # By its path from the batch's folder, so the batch is the same in
        # every clone of the tree.
        set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp)
        set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
        string(APPEND content "#include \"../${name}_autogen/mocs_compilation.cpp\"\n")
      endif()
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_units/unit_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}")
      # A class deriving from, or holding, a type of its source's unnamed
      # namespace is no fault when the source is compiled inside a batch.
      set_source_files_properties(${unit} PROPERTIES
          COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(count 0)
      set(content)
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Product sources compiled together in one unit. A source's file-local names
# (its unnamed namespace, its static functions) must differ from those of the
# other sources of its folder, or the folder names it ALONE. Eight to a unit
# took about a third of the compiler's time a build from scratch takes one by
# one; sixteen take 7% less again (thirty-two only 3% less than sixteen),
# and still leave more units than cores. An edit recompiles the whole batch,
# so for many edits to one source a build folder of 1 rebuilds faster.
set(HALVETORN_UNITY_BATCH 16 CACHE STRING "Library sources compiled together in one unit (1: each on its own)")

# halvetorn_library(<target> <folder> DEPS <targets...> [EXACT_FP]
#                   [ALONE <sources of the folder compiled each on its own>])
# A folder without sources yet still gets a target, so the dependency graph
# stays declared from the start.
function(halvetorn_library name dir)
  cmake_parse_arguments(A "EXACT_FP" "" "DEPS;ALONE" ${ARGN})
  halvetorn_collect(srcs ${dir})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.qrc$")
  if(srcs)
    halvetorn_collect(all ${dir})
    set(alone)
    foreach(src ${A_ALONE})
      list(APPEND alone ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${src})
    endforeach()
    set(moc)
    if(CMAKE_AUTOMOC)
      set(moc MOC)
    endif()
    halvetorn_unity(units ${name} ${HALVETORN_UNITY_BATCH} ${moc} ALONE ${alone} SOURCES ${all})
    add_library(${name} STATIC ${all} ${units})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_definitions(${name} PRIVATE ${HALVETORN_LIBRARY_DEFINITIONS})
    if(A_EXACT_FP)
      target_compile_options(${name} PRIVATE ${HALVETORN_EXACT_FP_OPTIONS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# Turns the moc step of a program off when none of its own sources declares
# a Qt object: the libraries' objects are moc'ed in their own targets, and
# a program's moc step would only compile an empty file.
function(halvetorn_moc_if_needed target)
  set(needed OFF)
  foreach(src ${ARGN})
    get_filename_component(src ${src} ABSOLUTE)
    file(STRINGS ${src} qt_objects REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|\"moc_" LIMIT_COUNT 1)
    if(qt_objects)
      set(needed ON)
      break()
    endif()
  endforeach()
  if(NOT needed)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# What every test program and benchmark run by CTest finds in its environment.
set(HALVETORN_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# Compile options of the test programs' own sources: the sanitizer build
# compiles them without optimisation (HALVETORN_TEST_COMPILE_OPTIONS=-O0), since
# the code under test is in the libraries and optimising the tests' long
# expanded bodies took most of the build's time.
set(HALVETORN_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test programs' own sources")

# The test programs' sources are batched too (halvetorn_unity): at -O0 most
# of their time went to generating the same header code for every source.
set(HALVETORN_TEST_UNITY_BATCH 16 CACHE STRING "Test sources compiled together in one unit (1: each on its own)")

# The CTest tests of a test program: its suites, up to HALVETORN_TEST_SUITE_BATCH
# cases to a process (cmake/GTestSuites.cmake lists them when CTest runs), and
# its small suites together up to HALVETORN_TEST_SUITE_PACK cases, except the
# long ones named by halvetorn_test_costs, which keep a process of their own.
# A process costs the sanitizers' start-up, half a second to a second of CPU:
# with a process per case that was a fifth of the whole run's time, with a
# process per suite still a quarter. The time limit is a guard against a hang.
set(HALVETORN_TEST_SUITE_BATCH 8 CACHE STRING "Test cases of one suite run in one process")
set(HALVETORN_TEST_SUITE_PACK 16 CACHE STRING "Test cases of a program's small suites run together in one process")
function(halvetorn_test_suites name)
  cmake_parse_arguments(A "" "" "PROPERTIES" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  set(properties)
  foreach(value ${A_PROPERTIES})
    string(APPEND properties " [==[${value}]==]")
  endforeach()
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(HALVETORN_SUITES_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(HALVETORN_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(HALVETORN_SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(HALVETORN_SUITES_BATCH ${HALVETORN_TEST_SUITE_BATCH})
set(HALVETORN_SUITES_PACK ${HALVETORN_TEST_SUITE_PACK})
set(HALVETORN_SUITES_ALONE [==[$<TARGET_PROPERTY:${name},HALVETORN_TESTS_ALONE>]==])
set(HALVETORN_SUITES_INCLUDE [==[${include_file}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
if(HALVETORN_SUITES_TESTS)
  set_tests_properties(\${HALVETORN_SUITES_TESTS} PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT 900${properties})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# halvetorn_test(<target> <folder> MAIN <support target> DEPS <targets...>
#                [FIXTURES <CTest fixtures every test case needs>])
# One test executable per folder; each test case is its own CTest test.
function(halvetorn_test name dir)
  cmake_parse_arguments(A "" "MAIN" "DEPS;FIXTURES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  halvetorn_unity(units ${name} ${HALVETORN_TEST_UNITY_BATCH} SOURCES ${srcs})
  add_executable(${name} ${srcs} ${units})
  halvetorn_moc_if_needed(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_MAIN} ${A_DEPS} GTest::gmock GTest::gtest)
  target_compile_options(${name} PRIVATE ${HALVETORN_TEST_COMPILE_OPTIONS})
  set(fixtures)
  if(A_FIXTURES)
    set(fixtures FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  halvetorn_test_suites(${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
                 ${fixtures})
endfunction()

# halvetorn_runs_programs(TARGET PROGRAM...): the tests of TARGET start the
# built PROGRAMs, so building TARGET builds them too. Only its link waits for
# them: a dependency between the targets would also hold back every compile of
# TARGET until each library of the programs had been built.
function(halvetorn_runs_programs target)
  foreach(program IN LISTS ARGN)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()
