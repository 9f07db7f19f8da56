# voltrane_library(NAME DIR [LIBS ...] [DESKTOP files...] [WEB files...]): a static library of
# every .cpp below DIR. Sources are globbed so that a new file needs no CMake edit; the folder is
# the architecture. The files named after DESKTOP (paths below DIR) are left out of the web build,
# those after WEB out of the desktop's.
function(voltrane_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS;DESKTOP;WEB" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(EMSCRIPTEN)
    set(other ${ARG_DESKTOP})
  else()
    set(other ${ARG_WEB})
  endif()
  foreach(f ${other})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${f})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# voltrane_tests(NAME DIR [LIBS ...]): one GoogleTest executable of every .cpp below DIR,
# each test registered with CTest so that ctest -j runs them in parallel, with the properties of
# VOLTRANE_TEST_PROPERTIES (a list of names and values) besides its time-out.
function(voltrane_tests name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Each test process has user folders of its own (tests/support/UserFolders.cpp).
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/UserFolders.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VOLTRANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VOLTRANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${VOLTRANE_TEST_PROPERTIES})
endfunction()
