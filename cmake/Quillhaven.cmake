# Shared helpers for the folders' CMakeLists.txt files.

# Every program and shared library carries the suite's version in an ELF note (the about box reads it).
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in ${CMAKE_BINARY_DIR}/generated/QhsVersionNote.cpp @ONLY)
set(QHS_VERSION_NOTE_SOURCE ${CMAKE_BINARY_DIR}/generated/QhsVersionNote.cpp)

# qhs_library(<name> [STATIC|SHARED] SOURCES ... [LIBS ...] [QT])
#   One library per folder. QT adds the Qt precompiled header.
function(qhs_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;QT" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES} ${QHS_VERSION_NOTE_SOURCE})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(
    ${name} PUBLIC QHS_VERSION_MAJOR=${QHS_VERSION_MAJOR} QHS_VERSION_MINOR=${QHS_VERSION_MINOR}
                   QHS_VERSION_REVISION=${QHS_VERSION_REVISION})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  if(ARG_QT)
    qhs_qt_pch(${name})
  endif()
endfunction()

# qhs_program(<name> SOURCES ... [LIBS ...] [QT])
function(qhs_program name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${QHS_VERSION_NOTE_SOURCE})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  if(ARG_QT)
    qhs_qt_pch(${name})
  endif()
endfunction()

# One precompiled Qt header serves every Qt target: with debug information it is several hundred
# megabytes, too much to build once per target.
set(QHS_PCH_SOURCE ${CMAKE_BINARY_DIR}/generated/QhsQtPch.cpp)
if(NOT EXISTS ${QHS_PCH_SOURCE})
  file(WRITE ${QHS_PCH_SOURCE} "// Carries the shared precompiled Qt header.\n")
endif()
add_library(qhs_qt_pch STATIC ${QHS_PCH_SOURCE})
target_link_libraries(qhs_qt_pch PRIVATE Qt6::Widgets)
target_precompile_headers(qhs_qt_pch PRIVATE <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>)

function(qhs_qt_pch target)
  target_precompile_headers(${target} REUSE_FROM qhs_qt_pch)
endfunction()

# The sanitizers' run-time options for the tests: stop at the first finding with its stack, and
# suppress only what the uninstrumented libraries (libVLC) are known to leave. Qt, libVLC and its
# plugins have no frame pointers, where the fast unwinder stops; the full one gives allocation
# stacks that a suppression can match by their libVLC frames.
set(QHS_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizers)
set(QHS_ASAN_OPTIONS "halt_on_error=1:detect_leaks=1:strict_init_order=1:check_initialization_order=1:fast_unwind_on_malloc=0")
if(QHS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang's run-time names functions through llvm-symbolizer: without it a report shows bare
  # addresses, and no suppression matches.
  string(REGEX MATCH "^[0-9]+" clangMajor ${CMAKE_CXX_COMPILER_VERSION})
  get_filename_component(clangDir ${CMAKE_CXX_COMPILER} REALPATH)
  get_filename_component(clangDir ${clangDir} DIRECTORY)
  find_program(QHS_LLVM_SYMBOLIZER NAMES llvm-symbolizer-${clangMajor} llvm-symbolizer HINTS ${clangDir})
  if(NOT QHS_LLVM_SYMBOLIZER)
    message(FATAL_ERROR "The sanitizer build with clang needs llvm-symbolizer (Debian package llvm)")
  endif()
  string(APPEND QHS_ASAN_OPTIONS ":external_symbolizer_path=${QHS_LLVM_SYMBOLIZER}")
endif()
set(QHS_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=${QHS_ASAN_OPTIONS}"
    "LSAN_OPTIONS=suppressions=${QHS_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${QHS_SANITIZER_DIR}/ubsan.supp"
    "QHS_FINDINGS_DIR=${CMAKE_BINARY_DIR}/sanitizer-findings")
if(QHS_SANITIZE)
  # Every test collects the findings of the programs it starts and ends red on one.
  add_library(qhs_child_findings OBJECT ${QHS_SANITIZER_DIR}/ChildFindings.cpp)
endif()

# qhs_test(<name> SOURCES ... [LIBS ...] [QT] [TIMEOUT seconds])
#   One GoogleTest executable registered as one CTest test. QT gives it a QApplication main
#   (offscreen unless a display is asked for).
function(qhs_test name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(ARG_OWN_MAIN)
    # The test's sources hold its main.
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE qhs_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock qhs_test_support ${ARG_LIBS})
  if(QHS_SANITIZE)
    target_link_libraries(${name} PRIVATE qhs_child_findings)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(QHS_SANITIZE)
    # Instrumented code and full allocation stacks run several times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  set_tests_properties(
    ${name}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT
               "QT_QPA_PLATFORM=offscreen;QHS_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QHS_LIB_DIR=${CMAKE_BINARY_DIR}/lib;QHS_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(QHS_SANITIZE)
    # Inherited by the server programs a test starts, so their findings end the test red as well.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${QHS_SANITIZER_ENVIRONMENT})
  endif()
endfunction()

# qhs_test_parts(<test> <part> <filter> [<part> <filter> ...])
#   Runs the cases of <test> that each GoogleTest <filter> names as a CTest test of its own,
#   <test>_<part>, with the test's time limit and environment; <test> itself runs the rest. A long
#   test stays well inside its time on a busy machine, and its parts run side by side.
function(qhs_test_parts test)
  get_test_property(${test} TIMEOUT timeout)
  get_test_property(${test} ENVIRONMENT environment)
  set(named "")
  while(ARGN)
    list(POP_FRONT ARGN part filter)
    add_test(NAME ${test}_${part} COMMAND ${test} --gtest_filter=${filter})
    set_tests_properties(${test}_${part} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}")
    list(APPEND named ${filter})
  endwhile()
  list(JOIN named ":" named)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${named}")
endfunction()

# qhs_bench(<name> SOURCES ... [LIBS ...])
function(qhs_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
