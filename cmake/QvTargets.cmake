# Helpers that give every folder the same shape:
#   src/<folder>/*.cpp      -> static library qv_<name>       (no widgets)
#   src/<folder>/gui/*.cpp  -> static library qv_<name>_gui   (Qt Widgets)
#   tests/<folder>/*.cpp    -> test program test_<name>
#   tests/<folder>/gui/*.cpp-> test program test_<name>_gui (offscreen)
#   tests/<folder>/test_*.py-> one ctest entry each (pytest)

# Precompiled headers keep the clean build short as the windows and tests
# grow. With ccache, GCC needs -fpch-preprocess (and ccache the sloppiness set
# in the top CMakeLists.txt) to cache what includes them.
#
# Each kind of target (window library, core test, GUI test) shares one
# precompiled header, made by a small holder target: one header file of some
# 200 MB per kind instead of one per target keeps the build folder small and
# the clean build short. GCC uses a precompiled header only where every macro
# defined when it was made is defined again, so a holder links the least that
# every target of its kind links.
function(qv_precompile target kind)
  if(NOT QV_PRECOMPILED_HEADERS)
    return()
  endif()
  set(holder qv_pch_${kind})
  if(NOT TARGET ${holder})
    add_library(${holder} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${holder} PRIVATE OpenMP::OpenMP_CXX)
    if(kind STREQUAL "gui")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
      target_precompile_headers(${holder} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QvGuiPch.h)
    elseif(kind STREQUAL "test")
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${holder} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QvTestPch.h)
    else()
      target_link_libraries(${holder} PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
      target_precompile_headers(${holder} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/QvGuiPch.h
                                ${CMAKE_SOURCE_DIR}/cmake/QvTestPch.h)
    endif()
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${holder} PRIVATE -fpch-preprocess)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PRIVATE OpenMP::OpenMP_CXX)
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

function(qv_core_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qv_${name} STATIC ${srcs})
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
  set_target_properties(qv_${name}_gui PROPERTIES AUTOMOC ON)
  target_include_directories(qv_${name}_gui PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(qv_${name}_gui PUBLIC ${A_DEPS} Qt6::Widgets)
  qv_precompile(qv_${name}_gui gui)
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
    qv_precompile(test_${name} test)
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
    qv_precompile(test_${name}_gui guitest)
    gtest_discover_tests(test_${name}_gui DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${env}")
  endif()
  file(GLOB pys CONFIGURE_DEPENDS ${dir}/test_*.py)
  foreach(py IN LISTS pys)
    get_filename_component(stem ${py} NAME_WE)
    add_test(NAME py.${name}.${stem}
             COMMAND ${QV_PYTHON} -m pytest -q -p no:cacheprovider ${py}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(py.${name}.${stem} PROPERTIES ENVIRONMENT
      "${env};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/python;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
endfunction()
