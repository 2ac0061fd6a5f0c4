# The source folder reaches only the files that name TARVEL_SOURCE_DIR, so the
# other files compile to the same command in every checkout (compiler caches
# can share them).
function(tarvel_source_dir_define)
  foreach(src ${ARGN})
    file(READ ${src} text)
    string(FIND "${text}" "TARVEL_SOURCE_DIR" at)
    if(NOT at EQUAL -1)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS
        TARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endif()
  endforeach()
endfunction()

# One static library per layer: every .cpp below DIR (non-recursive subfolders
# listed in SUBDIRS) is compiled into it. Sources are globbed so that adding a
# file needs no edit here.
function(tarvel_layer name)
  cmake_parse_arguments(L "" "DIR" "SUBDIRS;DEPS" ${ARGN})
  set(globs ${L_DIR}/*.cpp)
  foreach(sd ${L_SUBDIRS})
    list(APPEND globs ${L_DIR}/${sd}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    tarvel_source_dir_define(${srcs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# One GoogleTest program per layer, registered with CTest. SUPPORT names the
# files of tests/support it adds: its own layer's installer (and for the
# screens the missing-part handler).
function(tarvel_tests name)
  cmake_parse_arguments(T "" "DIR" "LIBS;SUPPORT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  list(TRANSFORM T_SUPPORT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/support/)
  add_executable(${name} ${srcs} ${T_SUPPORT})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
