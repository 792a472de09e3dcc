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

# halvetorn_library(<target> <folder> DEPS <targets...> [EXACT_FP])
# A folder without sources yet still gets a target, so the dependency graph
# stays declared from the start.
function(halvetorn_library name dir)
  cmake_parse_arguments(A "EXACT_FP" "" "DEPS" ${ARGN})
  halvetorn_collect(srcs ${dir})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.qrc$")
  if(srcs)
    halvetorn_collect(all ${dir})
    add_library(${name} STATIC ${all})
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

# What every test program and benchmark run by CTest finds in its environment.
set(HALVETORN_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# Compile options of the test programs' own sources: the sanitizer build
# compiles them without optimisation (HALVETORN_TEST_COMPILE_OPTIONS=-O0), since
# the code under test is in the libraries and optimising the tests' long
# expanded bodies took most of the build's time.
set(HALVETORN_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test programs' own sources")

# The headers most test sources include, parsed once per test program. The
# widget suites add the widget and test headers. A source that defines a
# macro before its includes (QTEST_QPA_MOUSE_HANDLING) keeps its own order.
set(HALVETORN_TEST_HEADERS
    <gtest/gtest.h> <gmock/gmock.h>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QList> <QString> <QStringList> <QTemporaryDir>
    <functional> <memory> <optional> <string> <vector>)
set(HALVETORN_WIDGET_TEST_HEADERS
    <QApplication> <QImage> <QLabel> <QPainter> <QPushButton> <QSignalSpy> <QTest> <QTimer> <QWidget>)

function(halvetorn_test_precompiled_headers name widgets)
  set(headers ${HALVETORN_TEST_HEADERS})
  if(widgets)
    list(APPEND headers ${HALVETORN_WIDGET_TEST_HEADERS})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  get_target_property(srcs ${name} SOURCES)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      file(STRINGS ${src} first REGEX "^#(define|include) " LIMIT_COUNT 1)
      if(first MATCHES "^#define")
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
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
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_MAIN} ${A_DEPS} GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE
      HALVETORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      HALVETORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name} PRIVATE ${HALVETORN_TEST_COMPILE_OPTIONS})
  if(A_MAIN STREQUAL "halvetorn_test_main_widgets")
    halvetorn_test_precompiled_headers(${name} ON)
  else()
    halvetorn_test_precompiled_headers(${name} OFF)
  endif()
  set(fixtures)
  if(A_FIXTURES)
    set(fixtures FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 300
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      # The discovered tests take each property as one value, so the two
      # variables go in two properties: a list would lose all but its first.
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
                 TIMEOUT 300
                 ${fixtures})
endfunction()
