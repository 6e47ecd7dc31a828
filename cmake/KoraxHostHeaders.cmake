# SPDX-License-Identifier: GPL-3.0-or-later
# Header-only {fmt} and nlohmann-json from the build machine's Debian headers,
# for a cross build that has no libraries of its own. The include folder holds
# only links to the two header folders: adding /usr/include itself would put
# glibc's headers in front of the target's C library.
set(korax_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${korax_host_headers})
foreach(folder fmt nlohmann)
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: apt-get install libfmt-dev nlohmann-json3-dev")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${korax_host_headers}/${folder} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${korax_host_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${korax_host_headers})
