# The reader of the group-signature known answers, for the flavours that do not build the tests.
add_library(epid_known_answers STATIC
    ${CMAKE_CURRENT_LIST_DIR}/known_answers.cpp ${PROJECT_SOURCE_DIR}/tests/support/files.cpp)
target_include_directories(epid_known_answers PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(epid_known_answers PRIVATE KIV_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
target_link_libraries(epid_known_answers PUBLIC kiv_epid PRIVATE kiv_warnings)
