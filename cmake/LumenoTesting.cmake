# Every tests/<folder>/*_test.cpp becomes one test program; files ending in
# _gui_test.cpp get a QApplication (offscreen platform) before the tests run.
set(LUMENO_FIXTURES_DIR "${CMAKE_SOURCE_DIR}/../shared/fixtures")
set(LUMENO_TEST_DATA_DIR "${CMAKE_SOURCE_DIR}/tests/data")

function(lumeno_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    set(target "${folder}_${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} lumeno_test_support GTest::gtest)
    if(name MATCHES "_gui_test$")
      target_link_libraries(${target} PRIVATE lumeno_test_qt_main Qt6::Widgets)
    else()
      target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${target} PRIVATE
      LUMENO_FIXTURES_DIR="${LUMENO_FIXTURES_DIR}"
      LUMENO_TEST_DATA_DIR="${LUMENO_TEST_DATA_DIR}")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 600)
  endforeach()
endfunction()
