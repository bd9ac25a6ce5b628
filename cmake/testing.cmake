# GoogleTest programs as CTest tests.

find_path(KIV_GOOGLETEST src/gtest-all.cc PATHS /usr/src/googletest/googletest REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_library(gtest STATIC ${KIV_GOOGLETEST}/src/gtest-all.cc ${KIV_GOOGLETEST}/src/gtest_main.cc)
target_include_directories(gtest SYSTEM PUBLIC ${KIV_GOOGLETEST}/include PRIVATE ${KIV_GOOGLETEST})
target_compile_options(gtest PRIVATE -O0)

# kiv_test(<folder> [NAME program] [SOURCES ...] [WINDOWS ...] [NATIVE ...] [LINK ...] [WINDOWS_LINK ...]
#          [NATIVE_LINK ...] [DEPENDS ...] [TIMEOUT seconds])
#
# Makes the program <folder>_test and one CTest test, <folder>.<Suite>.<Case>/<flavour>, for each TEST in its
# sources; each runs in a process of its own, side by side with the others. SOURCES build in both flavours.
# DEPENDS names Windows targets that the program loads or reads.
function(kiv_test folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;TIMEOUT"
        "SOURCES;WINDOWS;NATIVE;LINK;WINDOWS_LINK;NATIVE_LINK;DEPENDS")
    if(WIN32)
        set(sources ${arg_SOURCES} ${arg_WINDOWS})
        set(libraries ${arg_LINK} ${arg_WINDOWS_LINK})
    else()
        set(sources ${arg_SOURCES} ${arg_NATIVE})
        set(libraries ${arg_LINK} ${arg_NATIVE_LINK})
    endif()
    if(NOT sources)
        return()
    endif()
    set(program ${folder}_test)
    if(arg_NAME)
        set(program ${arg_NAME})
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 180)
    endif()

    add_executable(${program} ${sources})
    target_link_libraries(${program} PRIVATE ${libraries} test_support gtest kiv_warnings)
    # Test bodies compile in a fraction of the time unoptimised; the code under test keeps its own settings.
    target_compile_options(${program} PRIVATE -O0)
    if(WIN32 AND arg_DEPENDS)
        add_dependencies(${program} ${arg_DEPENDS})
    endif()
    if(WIN32)
        set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/wine-test)
    endif()

    foreach(source IN LISTS sources)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(READ ${source} text)
        string(REGEX MATCHALL "\n(TYPED_)?TEST(_[FP])?\\([A-Za-z0-9]+,[ \n]*[A-Za-z0-9_]+\\)" heads "${text}")
        foreach(head IN LISTS heads)
            string(REGEX MATCH "\\(([A-Za-z0-9]+),[ \n]*([A-Za-z0-9_]+)" _ "${head}")
            set(suite ${CMAKE_MATCH_1})
            set(case ${CMAKE_MATCH_2})
            set(name ${folder}.${suite}.${case}/${KIV_FLAVOR})
            add_test(NAME ${name}
                COMMAND ${program} --gtest_filter=${suite}.${case}:*/${suite}.${case}/*:${suite}/*.${case})
            # A filter that matches nothing, or a skipped case, is no pass.
            set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT}
                FAIL_REGULAR_EXPRESSION "Running 0 tests;\\[  SKIPPED \\];\\[  FAILED  \\]")
        endforeach()
    endforeach()
endfunction()
