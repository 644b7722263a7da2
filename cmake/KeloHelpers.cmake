# kelo_add_library(name [QT] SOURCES ... DEPS ...)
#   A static, position-independent library of one folder.
function(kelo_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# kelo_add_test(name SOURCES ... DEPS ... [ENV var=value ...] [LABELS ...])
#   One GoogleTest executable, registered with CTest as one test.
function(kelo_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  kelo_add_test_run(${name} TARGET ${name} ENV ${A_ENV})
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# kelo_add_test_run(name TARGET program [ARGS ...] [ENV var=value ...])
#   A CTest run of a GoogleTest program, with arguments and environment of its
#   own (the program's tests again under other conditions).
function(kelo_add_test_run name)
  cmake_parse_arguments(A "" "TARGET" "ARGS;ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${A_TARGET} --gtest_brief=1 ${A_ARGS})
  # Each test program keeps its settings, file-dialog history and data in a
  # folder of its own under the build tree, never in the user's home.
  # Its own runtime folder keeps local sockets apart from a running program and
  # from test programs that run at the same time.
  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  file(MAKE_DIRECTORY "${home}/runtime")
  file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;${A_ENV}"
    TIMEOUT 300)
endfunction()

# kelo_add_bench(name SOURCES ... DEPS ...)
function(kelo_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# kelo_folder_library(name DEPS ... [TEST_DEPS ...])
#   The library of one folder: every *.cpp of the folder, and one test executable
#   <name>_tests from tests/*.cpp (when there are any). New files join on the next build.
function(kelo_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    kelo_add_test(${name}_tests SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS} ENV ${A_TEST_ENV})
  endif()
endfunction()

# kelo_tree_library(name [DIRS sub ...] [EXCLUDE sub ...] DEPS ... [TEST_DEPS ...] [TEST_ENV ...])
#   One library over several subfolders of the current folder: every *.cpp of each
#   subfolder joins it, and each subfolder's tests/*.cpp become one test program
#   <name>_<sub>_tests. Without DIRS, every subfolder but those in EXCLUDE is taken,
#   so a new subfolder joins on the next configure.
function(kelo_tree_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  set(dirs ${A_DIRS})
  if(NOT dirs)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(e IN LISTS entries)
      if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${e} AND NOT e IN_LIST A_EXCLUDE)
        list(APPEND dirs ${e})
      endif()
    endforeach()
  endif()
  set(srcs "")
  foreach(d IN LISTS dirs)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  foreach(d IN LISTS dirs)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/tests/*.cpp)
    if(tests)
      string(REPLACE "/" "_" tag ${d})
      kelo_add_test(${name}_${tag}_tests SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS} ENV ${A_TEST_ENV})
    endif()
  endforeach()
endfunction()

# kelo_sanitized_test(name [GTEST] SOURCES ... DEPS ... [ARGS ...])
#   A test program built with the address and undefined-behaviour sanitizers from SOURCES,
#   which name the code under test itself (so it is instrumented in the normal build too);
#   DEPS are linked as they are. GTEST links GoogleTest's main. Nothing when the whole build
#   is sanitized or fuzzed already.
function(kelo_sanitized_test name)
  cmake_parse_arguments(A "GTEST" "" "SOURCES;DEPS;ARGS" ${ARGN})
  if(KELO_SANITIZE OR KELO_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                         -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=address,undefined)
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  if(A_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${A_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${name} ${A_ARGS})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS sanitize TIMEOUT 300 ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
