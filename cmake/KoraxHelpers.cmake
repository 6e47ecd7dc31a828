# SPDX-License-Identifier: GPL-3.0-or-later
# Shared compile flags for every KORAX target.
function(korax_target_defaults target)
    if(TARGET korax_include_check)
        add_dependencies(${target} korax_include_check)
    endif()
    if(MSVC)
        # Sources are UTF-8 (the report has a dash and other non-ASCII text).
        target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
        if(KORAX_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE /WX)
        endif()
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(NOT WIN32)
        # Position-independent code (for korax-cli's graphics module) otherwise
        # keeps every call to a function of the same file open to replacement
        # by another library, and so from being inlined.
        target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports std::string concatenation at -O2 as overlapping memcpy
        # (a false positive fixed in GCC 13).
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(KORAX_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# korax_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENVIRONMENT VAR=value ...])
# A GoogleTest binary whose tests CTest discovers one by one.
function(korax_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    korax_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE
        KORAX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    if(CMAKE_CROSSCOMPILING)
        # One CTest test per binary, run through CMAKE_CROSSCOMPILING_EMULATOR:
        # an emulator start per test case would take minutes.
        add_test(NAME ${name} COMMAND ${name})
        if(ARG_ENVIRONMENT)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
    else()
        # A test that hangs (a deadlock between threads) fails after five minutes
        # instead of CTest's 25.
        gtest_discover_tests(${name}
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}" TIMEOUT 300)
    endif()
endfunction()

# korax_layer_library(name FOLDER folder SOURCES ... [LINKS lib ...])
# A static library of one core folder. Its headers are reachable as
# "<folder>/x.h" only through an include root of its own, so a target sees the
# headers of the layers it links and no others: an include across a layer
# boundary fails to compile.
function(korax_layer_library name)
    cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    korax_target_defaults(${name})
    korax_layer_include(${name} ${ARG_FOLDER})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# Gives `target` the include root of the current source folder, `folder`.
function(korax_layer_include target folder)
    set(root "${CMAKE_BINARY_DIR}/include/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC COPY_ON_ERROR)
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# korax_include_check(target root): `target` checks that no source under `root`
# includes a path with ".." in it (KoraxIncludeCheck.cmake), again whenever one
# of them changes, and fails the build when one does. Every KORAX target built
# after it depends on it (korax_target_defaults).
function(korax_include_check target root)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS LIST_DIRECTORIES false
         "${root}/*.h" "${root}/*.hpp" "${root}/*.cpp" "${root}/*.cc" "${root}/*.inl")
    set(script "${PROJECT_SOURCE_DIR}/cmake/KoraxIncludeCheck.cmake")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} "-DROOT=${root}" -P "${script}"
        COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
        DEPENDS ${sources} "${script}"
        COMMENT "Checking that no include in ${root} climbs out of its folder"
        VERBATIM)
    add_custom_target(${target} DEPENDS "${stamp}")
endfunction()
