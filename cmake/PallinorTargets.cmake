# pallinor_add_test(NAME name LABELS l1 [l2 ...] SOURCES ... LIBRARIES ...)
# One test executable; every test case in it is registered with CTest under the given labels.
include(GoogleTest)

function(pallinor_add_test)
    cmake_parse_arguments(ARG "" "NAME" "LABELS;SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} pallinor_test_support GTest::gmock GTest::gtest_main)
    target_precompile_headers(${ARG_NAME} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "PALLINOR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
