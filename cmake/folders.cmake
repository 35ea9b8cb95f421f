# Each program's folders build one library. A folder's sources are every .cpp
# in it except its unit tests (*_test.cpp), which go into one test program per
# folder, so adding a class never needs a build-file edit.

# folder_sources(<var> <folder> ...): the library sources of the folders.
function(folder_sources var)
  set(all)
  foreach(folder IN LISTS ARGN)
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
    list(APPEND all ${srcs})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# folder_tests(<name> <folder> <libraries...>): one GoogleTest program from the
# folder's *_test.cpp files, linked with test_support, registered with CTest.
function(folder_tests name folder)
  if(NOT TOOLSET_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# folder_library(<target> <test prefix> FOLDERS <folder>...): one static
# library of those folders that exist, and for each of them one test program
# <test prefix>_<folder>_tests. No library when no folder has a source yet.
function(folder_library target prefix)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "FOLDERS")
  set(present)
  foreach(folder IN LISTS ARG_FOLDERS)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
      list(APPEND present ${folder})
    endif()
  endforeach()
  folder_sources(sources ${present})
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(folder IN LISTS present)
    folder_tests(${prefix}_${folder}_tests ${folder} ${target})
  endforeach()
endfunction()
