# Compiler and linker settings of the four flavours that CMakePresets.json names.
set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# Every Windows that the library supports needs SSE2, and with it `float` arithmetic is true single precision.
set(shipped_code -O2 -msse2 -mfpmath=sse)
set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)

if(KIV_FLAVOR STREQUAL "win32")
    # Windows callers align the stack to four bytes only.
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${shipped_code};-mincoming-stack-boundary=2>")
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
    add_link_options(-static LINKER:--dynamicbase,--nxcompat,--no-insert-timestamp)
    set(CMAKE_SHARED_LIBRARY_PREFIX "")
    set(CMAKE_SHARED_MODULE_PREFIX "")
    # Programs find the library and the simulators beside themselves.
    set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
elseif(KIV_FLAVOR STREQUAL "native")
    add_compile_options(-O1 -g1 -fno-omit-frame-pointer ${sanitizers})
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(${sanitizers})
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
elseif(KIV_FLAVOR STREQUAL "bench")
    add_compile_options(${shipped_code} -fno-pie)
    add_link_options(-no-pie)
elseif(KIV_FLAVOR STREQUAL "fuzz")
    add_compile_options(-O1 -g -fsanitize=fuzzer-no-link ${sanitizers})
    add_link_options(${sanitizers})
else()
    message(FATAL_ERROR "Configure with a preset: cmake --list-presets")
endif()

add_library(kiv_warnings INTERFACE)
target_compile_options(kiv_warnings INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Wshadow;-Wvla;-Werror>")

find_program(KIV_PYTHON python3 REQUIRED)

# kiv_component(<folder> [SOURCES ...] [WINDOWS ...] [LINK ...] [WINDOWS_LINK ...])
#
# Makes the static library kiv_<folder>, all of whose code goes into kesKiv.dll. SOURCES include no Windows header
# and build in every flavour; WINDOWS sources and WINDOWS_LINK libraries count for the target only.
function(kiv_component folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;WINDOWS;LINK;WINDOWS_LINK")
    if(WIN32)
        list(APPEND arg_SOURCES ${arg_WINDOWS})
        list(APPEND arg_LINK ${arg_WINDOWS_LINK})
    endif()
    if(NOT arg_SOURCES)
        return()
    endif()
    add_library(kiv_${folder} STATIC ${arg_SOURCES})
    target_include_directories(kiv_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kiv_${folder} PUBLIC ${arg_LINK} PRIVATE kiv_warnings)
    set_property(GLOBAL APPEND PROPERTY KIV_COMPONENTS kiv_${folder})
endfunction()
