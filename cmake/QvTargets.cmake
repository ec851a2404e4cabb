# Helpers that give every folder the same shape:
#   src/<folder>/*.cpp      -> static library qv_<name>       (no widgets)
#   src/<folder>/gui/*.cpp  -> static library qv_<name>_gui   (Qt Widgets)
#   tests/<folder>/*.cpp    -> test program test_<name>
#   tests/<folder>/gui/*.cpp-> test program test_<name>_gui (offscreen)
#   tests/<folder>/test_*.py-> one ctest entry each (pytest)

# Libraries and test programs compile in unity batches (QV_UNITY_BUILD,
# QV_UNITY_BATCH in the top CMakeLists.txt). A name in a file's anonymous
# namespace must not meet the same name in another file of the same library or
# test program; the files cmake/QvUnity.cmake lists compile on their own.
include(${CMAKE_CURRENT_LIST_DIR}/QvUnity.cmake)
function(qv_unity target)
  if(NOT QV_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
  # In a batch every file is an included one, so GCC warns about each class
  # that uses a type of its file's anonymous namespace (test fixtures): noise.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST QV_UNITY_SKIP)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# What every window library and test program shares: position-independent
# code and OpenMP.
function(qv_common target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PRIVATE OpenMP::OpenMP_CXX)
endfunction()

# Test programs compile without optimisation: their own code is checks and
# small fixtures, and -O0 compiles it in two thirds of the time of -O1 (half
# of -O2). The libraries they test keep the build type's optimisation.
function(qv_test_program target)
  qv_common(${target})
  qv_unity(${target})
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

function(qv_core_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qv_${name} STATIC ${srcs})
  qv_unity(qv_${name})
  target_include_directories(qv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${A_DEPS})
endfunction()

function(qv_gui_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.h)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qv_${name}_gui STATIC ${srcs})
  qv_unity(qv_${name}_gui)
  set_target_properties(qv_${name}_gui PROPERTIES AUTOMOC ON)
  target_include_directories(qv_${name}_gui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qv_${name}_gui PUBLIC ${A_DEPS} Qt6::Widgets)
  qv_common(qv_${name}_gui)
endfunction()

# qv_tests(<name> DIR <tests subfolder> DEPS <libs>)
function(qv_tests name)
  cmake_parse_arguments(A "" "DIR" "DEPS;GUI_DEPS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/tests/${A_DIR})
  set(env "QT_QPA_PLATFORM=offscreen;QV_BUILD_DIR=${CMAKE_BINARY_DIR};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_executable(test_${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/TestProcessSetup.cpp)
    target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dir})
    target_link_libraries(test_${name} PRIVATE ${A_DEPS} qv_testsupport GTest::gtest_main GTest::gmock)
    qv_test_program(test_${name})
    set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${env}")
  endif()
  file(GLOB gsrcs CONFIGURE_DEPENDS ${dir}/gui/*.cpp)
  if(gsrcs)
    add_executable(test_${name}_gui ${gsrcs} ${CMAKE_SOURCE_DIR}/tests/support/TestProcessSetup.cpp)
    set_target_properties(test_${name}_gui PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(test_${name}_gui PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dir})
    target_link_libraries(test_${name}_gui PRIVATE ${A_DEPS} ${A_GUI_DEPS} qv_testsupport_gui GTest::gtest GTest::gmock)
    qv_test_program(test_${name}_gui)
    gtest_discover_tests(test_${name}_gui DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${env}")
  endif()
  file(GLOB pys CONFIGURE_DEPENDS ${dir}/test_*.py)
  foreach(py IN LISTS pys)
    get_filename_component(stem ${py} NAME_WE)
    add_test(NAME py.${name}.${stem}
             COMMAND ${QV_PYTHON} -m pytest -q ${py}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(py.${name}.${stem} PROPERTIES ENVIRONMENT
      "${env};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/python;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endfunction()
