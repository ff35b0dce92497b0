# libFuzzer targets. The clang tree (the fuzz preset, TOVEL_FUZZ) builds them, each
# compiling the sources of the libraries it fuzzes itself so that they carry the
# fuzzer's instrumentation; the target `fuzzers` builds them all. The default tree
# instead runs each one briefly from the clang tree, or skips it when not built.
set(TOVEL_FUZZ_BIN_DIR ${PROJECT_SOURCE_DIR}/build-fuzz/bin
    CACHE PATH "Where the default tree's tests find the clang tree's fuzz targets")
set(TOVEL_RUN_FUZZER ${CMAKE_CURRENT_LIST_DIR}/runfuzzer.sh)
find_package(Threads REQUIRED)
if(TOVEL_FUZZ)
    add_custom_target(fuzzers)
endif()

# tovel_add_fuzzer(<target> TEST <test name> SEEDS <folder> [MAX_LEN <bytes>]
#                  SOURCES <the target's own sources...>
#                  [INSTRUMENT <library targets compiled in...>]
#                  [LIBRARIES <further libraries...>])
function(tovel_add_fuzzer target)
    cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "TEST;SEEDS;MAX_LEN" "SOURCES;INSTRUMENT;LIBRARIES")
    if(NOT FUZZ_MAX_LEN)
        set(FUZZ_MAX_LEN 4096)
    endif()
    if(NOT TOVEL_FUZZ)
        add_test(NAME ${FUZZ_TEST}
            COMMAND ${TOVEL_RUN_FUZZER} ${TOVEL_FUZZ_BIN_DIR}/${target} ${FUZZ_SEEDS}
                -max_len=${FUZZ_MAX_LEN})
        set_tests_properties(${FUZZ_TEST} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
        return()
    endif()

    add_executable(${target} ${FUZZ_SOURCES})
    # A fuzzed library comes as its sources, include folders and dependencies; the
    # other fuzzed libraries among those dependencies are already compiled in.
    foreach(library IN LISTS FUZZ_INSTRUMENT)
        get_target_property(folder ${library} SOURCE_DIR)
        get_target_property(sources ${library} SOURCES)
        list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
        get_target_property(includes ${library} INCLUDE_DIRECTORIES)
        get_target_property(dependencies ${library} LINK_LIBRARIES)
        if(dependencies)
            list(REMOVE_ITEM dependencies ${FUZZ_INSTRUMENT})
        else()
            set(dependencies)
        endif()
        target_sources(${target} PRIVATE ${sources})
        target_include_directories(${target} PRIVATE ${includes})
        target_link_libraries(${target} PRIVATE ${dependencies})
    endforeach()
    target_link_libraries(${target} PRIVATE ${FUZZ_LIBRARIES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined
        -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    add_dependencies(fuzzers ${target})
endfunction()
