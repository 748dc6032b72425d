# How tests and benchmarks are built and registered.

set(SCRIPTS_DIR ${PROJECT_SOURCE_DIR}/scripts)
set(TEST_SECONDS 180)
execute_process(COMMAND ${SCRIPTS_DIR}/own-port.sh printenv OWN_NETWORK OUTPUT_VARIABLE OWN_NETWORK)

# larkspire_tool(<name> <source>... [USES <library>...] [NO_STANDIN])
# A console program with the test support, over the stand-in: a peer, a fixture, a benchmark.
function(larkspire_tool name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_STANDIN" "" "USES")
    add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
    if(NOT arg_NO_STANDIN)
        link_over_standin(${name})
    endif()
    target_link_libraries(${name} PRIVATE ${arg_USES} testsupport)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# larkspire_tests(<program> <source>... [USES <library>...] [WRAPPER <command>...] [NO_STANDIN])
# A SYSTEM_TEST runs in a Wine prefix of its own; the plain TEST_CASEs of a program share one.
# WRAPPER is a host command that a SYSTEM_TEST's command line is appended to, to start its peers.
function(larkspire_tests program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_STANDIN" "" "USES;WRAPPER")
    set(target ${program}_tests)
    if(arg_NO_STANDIN)
        set(link NO_STANDIN)
    endif()
    larkspire_tool(${target} ${arg_UNPARSED_ARGUMENTS} ${link} USES testmain ${arg_USES})

    set(code "")
    foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
        file(READ ${source} text)
        string(APPEND code "${text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    endforeach()

    if(code MATCHES "TEST_CASE")
        add_wine_test(${program} logic ${SCRIPTS_DIR}/wine.sh $<TARGET_FILE:${target}> --test-suite-exclude=system)
    endif()

    string(REGEX MATCHALL "(SYSTEM|NETWORK)_TEST\\([^\n]*" cases "${code}")
    foreach(case IN LISTS cases)
        if(NOT case MATCHES "^(SYSTEM|NETWORK)_TEST\\(\"([^\"]+)\"\\) {$")
            message(FATAL_ERROR "A system test's name takes one line and no semicolon: ${case}")
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        string(REPLACE "," "?" filter "${name}")  # to doctest a comma separates filters
        add_wine_test(${program} "${name}"
            ${arg_WRAPPER} ${SCRIPTS_DIR}/wine.sh $<TARGET_FILE:${target}> "--test-case=${filter}")
        if(kind STREQUAL NETWORK)
            # own-port.sh skips it where it cannot have a network of its own, and test.sh says so first.
            set_tests_properties("${LARKSPIRE_TARGET}/${program}/${name}" PROPERTIES
                ENVIRONMENT NEEDS_OWN_NETWORK=1 SKIP_RETURN_CODE 77)
        endif()
    endforeach()
endfunction()

function(add_wine_test program name)
    set(test "${LARKSPIRE_TARGET}/${program}/${name}")
    add_test(NAME "${test}" COMMAND ${SCRIPTS_DIR}/in-prefix.sh ${LARKSPIRE_TARGET} ${TEST_SECONDS} ${ARGN})

    # Waiting for a turn at the chat port must not count against the time limit.
    if("${SCRIPTS_DIR}/own-port.sh" IN_LIST ARGN AND NOT OWN_NETWORK)
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK chat-port)
    endif()
endfunction()
