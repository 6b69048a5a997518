# Helpers shared by every folder's CMakeLists.txt.

# velloran_library(<name> [PUBLIC_HEADERS <headers>...] [TEST_HOOKS <headers>...]
#                  [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [SOURCES <files>...])
# A static library of every .cpp in the calling folder (not its subfolders) and SOURCES.
# Headers are included by their path from the source root: #include "pack/deflate.h".
# PUBLIC_HEADERS (paths from the source root) are the library's face, the only headers other
# libraries include; TEST_HOOKS are headers that only tests and benchmarks of other folders may
# include besides. The include check (tests/architecture) holds every #include to this.
function(velloran_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES;PUBLIC_HEADERS;TEST_HOOKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velloran_library_face(${name} PUBLIC_HEADERS ${ARG_PUBLIC_HEADERS} TEST_HOOKS ${ARG_TEST_HOOKS})
endfunction()

# velloran_library_face(<name> PUBLIC_HEADERS <headers>... [TEST_HOOKS <headers>...])
# States the face of a library made with add_library (see velloran_library).
function(velloran_library_face name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_HEADERS;TEST_HOOKS" ${ARGN})
  set_property(TARGET ${name} PROPERTY VELLORAN_PUBLIC_HEADERS ${ARG_PUBLIC_HEADERS})
  set_property(TARGET ${name} PROPERTY VELLORAN_TEST_HOOKS ${ARG_TEST_HOOKS})
endfunction()

# velloran_write_target_list(<file>)
# Writes every library and executable of the project with its sources, its direct links and its
# face, for the include check: "target <name> <type>", then "source <path>", "link <target>",
# "public <header>" and "hook <header>" lines (paths from the source root).
function(velloran_write_target_list file)
  set(text "")
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      string(APPEND text "target ${target} ${type}\n")
      get_target_property(source_dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
        string(APPEND text "source ${source}\n")
      endforeach()
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(TARGET ${link})
          get_target_property(imported ${link} IMPORTED)
          if(NOT imported)
            string(APPEND text "link ${link}\n")
          endif()
        endif()
      endforeach()
      foreach(kind public hook)
        if(kind STREQUAL "public")
          get_target_property(headers ${target} VELLORAN_PUBLIC_HEADERS)
        else()
          get_target_property(headers ${target} VELLORAN_TEST_HOOKS)
        endif()
        if(headers)
          foreach(header IN LISTS headers)
            string(APPEND text "${kind} ${header}\n")
          endforeach()
        endif()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
endfunction()

# Mesa's software rasteriser runs on the test's own thread: parallel test processes do not each
# start a pool of render threads, and the leak checker's stop-the-world scan at exit never races a
# pool that is still winding down.
set(VELLORAN_TEST_ENVIRONMENT "LP_NUM_THREADS=0")
# Long enough for the longest sanitized test on a slow two-core machine, short enough that a hung
# test still ends the run.
set(VELLORAN_TEST_TIMEOUT 600)

# velloran_test_folder(<name> DEPS <targets>... [SOURCES <files>...] [COST <seconds>])
# One test executable of every *_test.cpp in the calling folder (or of SOURCES only), each test
# registered with CTest. A COST starts the folder's tests before those without one in a build's
# first run, which has no timings of its own yet: a folder that holds long tests gives one, so that
# they do not start last and keep the run waiting for them.
function(velloran_test_folder name)
  cmake_parse_arguments(ARG "" "COST" "DEPS;SOURCES" ${ARGN})
  set(cost)
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  endif()
  if(VELLORAN_SANITIZE)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_options.cpp)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT ${VELLORAN_TEST_TIMEOUT} ENVIRONMENT "${VELLORAN_TEST_ENVIRONMENT}"
                                  ${cost})
endfunction()

# velloran_library_state(<name> <prefix>)
# Joins a library to the state checks: every writable global of its archive must lie in its
# section velloran_state_<prefix> (tests/architecture), and its test binary holds the section to
# <prefix>_reset_state() with VELLORAN_STATE_CHECK(<prefix>) (tests/support/state_check.h).
function(velloran_library_state name prefix)
  set_property(GLOBAL APPEND PROPERTY VELLORAN_STATE_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY VELLORAN_STATE_PREFIX ${prefix})
endfunction()

# velloran_write_state_list(<file>)
# Writes "state <name> <prefix> <archive>" for every library joined by velloran_library_state.
function(velloran_write_state_list file)
  get_property(names GLOBAL PROPERTY VELLORAN_STATE_LIBRARIES)
  set(text "")
  foreach(name IN LISTS names)
    get_target_property(prefix ${name} VELLORAN_STATE_PREFIX)
    string(APPEND text "state ${name} ${prefix} $<TARGET_FILE:${name}>\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${text}")
endfunction()
