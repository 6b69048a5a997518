# Helpers shared by every folder's CMakeLists.txt.

# velloran_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# A static library of every .cpp in the calling folder (not its subfolders).
# Headers are included by their path from the source root: #include "imaging/deflate.h".
function(velloran_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Mesa's software rasteriser runs on the test's own thread: parallel test processes do not each
# start a pool of render threads, and the leak checker's stop-the-world scan at exit never races a
# pool that is still winding down.
set(VELLORAN_TEST_ENVIRONMENT "LP_NUM_THREADS=0")

# velloran_test_folder(<name> DEPS <targets>...)
# One test executable of every *_test.cpp in the calling folder, each test registered with CTest.
function(velloran_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "${VELLORAN_TEST_ENVIRONMENT}")
endfunction()
