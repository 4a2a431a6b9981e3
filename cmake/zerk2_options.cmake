# Compiler settings shared by every target of the project.
add_library(zerk2_warnings INTERFACE)
target_compile_options(zerk2_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>
  $<$<BOOL:${ZERK2_WERROR}>:-Werror>
  # GCC 12 reports std::string's own inlined copies as overlapping at -O2 and
  # above (a known false positive of its -Wrestrict); nothing of ours.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

if(ZERK2_FUZZ)
  # Coverage for the fuzzer comes from the libraries under test, not only the
  # target's own file; the fuzz targets add the fuzzer's main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZERK2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # With the sanitizers' instrumentation GCC's optimiser reports "may be used
  # uninitialized" inside the standard library (std::regex); the sanitizers
  # themselves check the real thing at run time.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()

# zerk2_add_layer(<target> <dir>...): a static library made of every .cpp/.c
# directly in the given folders (subfolders are parts of their own).  A part
# that has no sources yet yields an interface target, so the tree builds at
# every step.
function(zerk2_add_layer target)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zerk2>)
    # Only while building this project: the exported targets carry no -Werror.
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zerk2_warnings>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zerk2>)
  endif()
  add_library(zerk2::${target} ALIAS ${target})
endfunction()

# zerk2_link(<target> <visibility> <libs>...): links whatever kind of target
# zerk2_add_layer made.
function(zerk2_link target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# zerk2_add_test_suite(<name> <dir> [LABEL <label>] <libs>...): one GoogleTest
# program of every .cpp directly in <dir>, registered with CTest case by case
# (carrying the CTest label when one is given), and once more as a whole
# under a comma-decimal C locale (<name>.comma_locale).
function(zerk2_add_test_suite name dir)
  cmake_parse_arguments(ARG "" "LABEL" "" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} zerk2_test_main GTest::gtest GTest::gmock zerk2_warnings Threads::Threads)
  set(properties TIMEOUT 300)
  if(ARG_LABEL)
    list(APPEND properties LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  add_test(NAME ${name}.comma_locale COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name}.comma_locale PROPERTIES ENVIRONMENT ZERK2_TEST_COMMA_LOCALE=1 TIMEOUT 600)
  if(ARG_LABEL)
    set_tests_properties(${name}.comma_locale PROPERTIES LABELS ${ARG_LABEL})
  endif()
endfunction()
