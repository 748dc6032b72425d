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

# larkspire_tests(<program> <source>... [USES <library>...] [WRAPPER <command>...] [NO_STANDIN]
#                 [SECONDS <test> <seconds>...])
# A SYSTEM_TEST runs in a Wine prefix of its own; the plain TEST_CASEs of a program share one, named "logic".
# WRAPPER is a host command that a SYSTEM_TEST's command line is appended to, to start its peers.
# Each test is stopped after TEST_SECONDS; SECONDS gives a test whose work takes longer a limit of its own, a few
# times what it takes on x86 under load, so that a test that hangs is not hidden behind a limit meant for another.
function(larkspire_tests program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_STANDIN" "" "USES;WRAPPER;SECONDS")
    set(limited "")
    set(limits "")
    while(arg_SECONDS)
        list(POP_FRONT arg_SECONDS name seconds)
        if(NOT seconds MATCHES "^[1-9][0-9]*$")
            message(FATAL_ERROR "SECONDS takes a test's name and a number: ${name} ${seconds}")
        endif()
        list(APPEND limited "${name}")
        list(APPEND limits ${seconds})
    endwhile()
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

    set(names "")
    if(code MATCHES "TEST_CASE")
        list(APPEND names logic)
        limit_of(logic seconds)
        add_wine_test(${program} logic ${seconds}
            ${SCRIPTS_DIR}/wine.sh $<TARGET_FILE:${target}> --test-suite-exclude=system)
    endif()

    string(REGEX MATCHALL "(SYSTEM|NETWORK)_TEST\\([^\n]*" cases "${code}")
    foreach(case IN LISTS cases)
        if(NOT case MATCHES "^(SYSTEM|NETWORK)_TEST\\(\"([^\"]+)\"\\) {$")
            message(FATAL_ERROR "A system test's name takes one line and no semicolon: ${case}")
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        list(APPEND names "${name}")
        string(REPLACE "," "?" filter "${name}")  # to doctest a comma separates filters
        limit_of("${name}" seconds)
        add_wine_test(${program} "${name}" ${seconds}
            ${arg_WRAPPER} ${SCRIPTS_DIR}/wine.sh $<TARGET_FILE:${target}> "--test-case=${filter}")
        if(kind STREQUAL NETWORK)
            # own-port.sh skips it where it cannot have a network of its own, and test.sh says so first.
            set(test "${LARKSPIRE_TARGET}/${program}/${name}")
            set_property(TEST "${test}" APPEND PROPERTY ENVIRONMENT NEEDS_OWN_NETWORK=1)
            set_tests_properties("${test}" PROPERTIES SKIP_RETURN_CODE 77)
        endif()
    endforeach()

    # A renamed test would otherwise lose its limit without a word.
    foreach(name IN LISTS limited)
        if(NOT name IN_LIST names)
            message(FATAL_ERROR "SECONDS names no test of ${program}: ${name}")
        endif()
    endforeach()
endfunction()

# Reads the lists of larkspire_tests.
macro(limit_of name result)
    list(FIND limited "${name}" index)
    if(index EQUAL -1)
        set(${result} ${TEST_SECONDS})
    else()
        list(GET limits ${index} ${result})
    endif()
endmacro()

function(add_wine_test program name seconds)
    set(test "${LARKSPIRE_TARGET}/${program}/${name}")
    add_test(NAME "${test}" COMMAND ${SCRIPTS_DIR}/in-prefix.sh ${LARKSPIRE_TARGET} ${seconds} ${ARGN})
    # in-prefix.sh names it in a note of a start once more.
    set_property(TEST "${test}" APPEND PROPERTY ENVIRONMENT "TEST_NAME=${test}")

    # Waiting for a turn at the chat port must not count against the time limit.
    if("${SCRIPTS_DIR}/own-port.sh" IN_LIST ARGN AND NOT OWN_NETWORK)
        set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK chat-port)
    endif()
endfunction()
