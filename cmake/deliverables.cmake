# How a program or DLL is built: its objects are compiled once and linked twice, against the
# system alone (the product) and over the stand-in (for Wine).

set(PRODUCT_DIR ${PROJECT_SOURCE_DIR}/dist/${LARKSPIRE_TARGET})
if(LARKSPIRE_TARGET STREQUAL "x64")
    set(STANDIN_DIR ${PROJECT_SOURCE_DIR}/dist/wine)
    set(OLDEST_WINDOWS --major-subsystem-version,5,--minor-subsystem-version,2)
else()
    set(STANDIN_DIR ${PROJECT_BINARY_DIR}/wine)
    set(OLDEST_WINDOWS --major-subsystem-version,5,--minor-subsystem-version,0)
endif()

# Binds every function that the stand-in exports to it. Has to precede the system's libraries.
function(link_over_standin target)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,standin>")
endfunction()

# larkspire_library(<name> <source>... [USES <library>...])
# Code that a deliverable shares with its tests or with another deliverable.
function(larkspire_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
    add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PUBLIC classlib ${arg_USES})
endfunction()

# larkspire_program(<Name> <source>... [USES <library>...] [SHIPS <file>...])
function(larkspire_program name)
    add_deliverable(${name} ${PROJECT_SOURCE_DIR}/cmake/manifest.rc ${ARGN})
endfunction()

# larkspire_dll(<Name> <source>... EXPORTS <.def file> [FILE <base name>] [USES ...] [SHIPS ...])
function(larkspire_dll name)
    add_deliverable(${name} ${ARGN})
endfunction()

function(add_deliverable name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORTS;FILE" "USES;SHIPS")
    if(NOT arg_FILE)
        set(arg_FILE ${name})
    endif()

    add_library(${name}.objects OBJECT ${arg_UNPARSED_ARGUMENTS})
    target_include_directories(${name}.objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name}.objects PUBLIC ${arg_USES})

    foreach(target ${name} ${name}.wine)
        if(arg_EXPORTS)
            add_library(${target} MODULE ${arg_EXPORTS})
            target_link_options(${target} PRIVATE LINKER:--enable-stdcall-fixup)
        else()
            add_executable(${target} WIN32)
            target_link_options(${target} PRIVATE -municode)
        endif()

        set(dir ${PRODUCT_DIR})
        if(target STREQUAL "${name}.wine")
            set(dir ${STANDIN_DIR})
            link_over_standin(${target})
        endif()
        target_link_libraries(${target} PRIVATE ${name}.objects classlib)
        target_link_options(${target} PRIVATE LINKER:${OLDEST_WINDOWS})
        set_target_properties(${target} PROPERTIES
            OUTPUT_NAME ${arg_FILE} PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir}
            ARCHIVE_OUTPUT_NAME ${target})

        foreach(file IN LISTS arg_SHIPS)
            configure_file(${file} ${dir}/${file} COPYONLY)
        endforeach()
    endforeach()
endfunction()
