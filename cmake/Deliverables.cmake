# Helpers that give every deliverable, test and benchmark the same shape.

# ck_library(<Name> [STATIC] [SUBDIR <dir>] SOURCES ...)
#   A deliverable shared library lib<Name>.so in bin/ (or bin/<dir>/), built
#   with hidden visibility so that only marked exports are visible, no
#   undefined symbols, and RPATH $ORIGIN so it finds libw32.so beside it.
function(ck_library name)
  cmake_parse_arguments(ARG "STATIC" "SUBDIR" "SOURCES" ${ARGN})
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
    set(out ${CK_BIN_DIR})
    set(rpath "$ORIGIN")
    if(ARG_SUBDIR)
      set(out ${CK_BIN_DIR}/${ARG_SUBDIR})
      file(RELATIVE_PATH up ${out} ${CK_BIN_DIR})
      set(rpath "$ORIGIN:$ORIGIN/${up}")
    endif()
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${out}
      BUILD_RPATH "${rpath}"
      INSTALL_RPATH "${rpath}")
    target_link_options(${name} PRIVATE -Wl,-z,defs
                        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/hide_std.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/hide_std.map)
  endif()
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# ck_program(<name> [SUBDIR <dir>] SOURCES ...): a program in bin/.
function(ck_program name)
  cmake_parse_arguments(ARG "" "SUBDIR" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(out ${CK_BIN_DIR})
  if(ARG_SUBDIR)
    set(out ${CK_BIN_DIR}/${ARG_SUBDIR})
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${out}
    BUILD_RPATH "$ORIGIN")
endfunction()

# ck_test(<name> SOURCES ... [LIBS ...] [ENV k=v ...] [TIMEOUT s] [SERIAL])
#   A GoogleTest program run through CTest. The shared test main gives each
#   run a fresh W32_ROOT and pins TZ; tests find the built deliverables
#   through CK_BIN_DIR.
function(ck_test name)
  if(NOT CK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ck_test_main GTest::gtest GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${CK_BIN_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Environment goes into the program itself: gtest_discover_tests splits
  # list-valued properties, so ENVIRONMENT would keep only its first entry.
  string(REPLACE ";" "\\037" env_pairs "${ARG_ENV}")
  target_compile_definitions(${name} PRIVATE "CK_TEST_ENV=\"${env_pairs}\"")
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/test_env_pairs.cpp)
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# ck_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark program.
function(ck_bench name)
  if(NOT CK_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_RPATH "${CK_BIN_DIR}")
endfunction()

# ck_fuzz(<name> SOURCES ... [LIBS ...] [INCLUDES ...]): a libFuzzer target,
# only with -DFUZZ=ON. Every fuzz target is also part of `fuzz_targets`.
function(ck_fuzz name)
  if(NOT FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
    BUILD_RPATH "${CK_BIN_DIR}")
endfunction()

# Adds every listed subfolder that exists (components grow folder by folder).
macro(ck_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# ck_component(<name> SOURCES ...): internal code of a deliverable as an
# OBJECT library, so the deliverable and its tests link the same objects.
function(ck_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# Adds every child folder that has a CMakeLists.txt, in name order, so that
# components can grow by folder without editing their parent.
macro(ck_add_all_subdirs)
  file(GLOB _ck_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _ck_children)
  foreach(_ck_child ${_ck_children})
    get_filename_component(_ck_dir ${_ck_child} DIRECTORY)
    if(NOT _ck_dir STREQUAL "tests")
      add_subdirectory(${_ck_dir})
    endif()
  endforeach()
endmacro()
