# pallinor_add_test(NAME name LABELS l1 [l2 ...] SOURCES ... LIBRARIES ...
#                   [SUITE_LABELS "Filter.*=l1,l2" ...] [EMULATOR wrapper] [OWN_MAIN])
# One test executable; every test case in it is registered with CTest under the given labels. Each SUITE_LABELS
# entry gives the cases matching a gtest filter their own labels instead, so one executable can hold the tests of
# several peers (ctest -L docker, ctest -L aws). Rows of tables are named by their CaseName, never by their value.
# EMULATOR names a program that CTest puts before the executable, for listing and for every case (a private peer
# that each case needs around it, such as tests/support/with-secret-service). OWN_MAIN leaves main() to the
# sources (a test main that makes an application object first). Every case and listing runs through
# run-in-own-group (tests/support), which ends whatever the case left running when it ends, crashed or not.
include(GoogleTest)
set(PALLINOR_RUN_IN_OWN_GROUP "${CMAKE_BINARY_DIR}/tests/support/run-in-own-group")

# Registers the cases of `target` that match `filter` under `labels` (a list).
function(pallinor_discover_tests target filter labels)
    get_property(index TARGET ${target} PROPERTY PALLINOR_DISCOVERY_COUNT)
    if(NOT index)
        set(index 0)
    endif()
    math(EXPR index "${index} + 1")
    set_property(TARGET ${target} PROPERTY PALLINOR_DISCOVERY_COUNT ${index})
    set(list_variable "${target}_TESTS_${index}")
    # A listing waits its turn among the cases ctest runs in parallel, and a sanitizer build on two loaded cores
    # starts slowly: gtest's 5 s for it made a listing time out there, and every case of the executable with it.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120
        TEST_FILTER "${filter}"
        TEST_LIST ${list_variable}
        PROPERTIES ENVIRONMENT "PALLINOR_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
    # gtest_discover_tests flattens a list given in PROPERTIES, so the labels are set by a script of our own that
    # CTest runs after the discovery.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels_${index}.cmake")
    file(WRITE "${script}"
        "if(${list_variable})\n  set_tests_properties(\${${list_variable}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(pallinor_add_test)
    cmake_parse_arguments(ARG "OWN_MAIN" "NAME;EMULATOR" "LABELS;SOURCES;LIBRARIES;SUITE_LABELS" ${ARGN})
    if(NOT ARG_LABELS AND NOT ARG_SUITE_LABELS)
        message(FATAL_ERROR "pallinor_add_test(${ARG_NAME}): give LABELS or SUITE_LABELS")
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    set(main_library GTest::gtest_main)
    if(ARG_OWN_MAIN)
        set(main_library "")
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} pallinor_test_support GTest::gmock GTest::gtest ${main_library})
    target_compile_options(${ARG_NAME} PRIVATE -fPIC -pthread ${PALLINOR_TEST_CODE_OPTIONS})
    target_link_options(${ARG_NAME} PRIVATE ${PALLINOR_TEST_LINK_OPTIONS})
    target_precompile_headers(${ARG_NAME} REUSE_FROM pallinor_test_header)
    add_dependencies(${ARG_NAME} run-in-own-group)
    # gtest_discover_tests reads it when it is called, so it is set first.
    set(emulator "${PALLINOR_RUN_IN_OWN_GROUP}" ${ARG_EMULATOR})
    set_target_properties(${ARG_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
    set(labelled "")
    foreach(entry IN LISTS ARG_SUITE_LABELS)
        string(FIND "${entry}" "=" split)
        string(SUBSTRING "${entry}" 0 ${split} filter)
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${entry}" ${split} -1 labels)
        string(REPLACE "," ";" labels "${labels}")
        pallinor_discover_tests(${ARG_NAME} "${filter}" "${labels}")
        list(APPEND labelled "${filter}")
    endforeach()
    if(ARG_LABELS)
        set(rest "*")
        if(labelled)
            list(JOIN labelled ":" others)
            set(rest "-${others}")
        endif()
        pallinor_discover_tests(${ARG_NAME} "${rest}" "${ARG_LABELS}")
    endif()
endfunction()
