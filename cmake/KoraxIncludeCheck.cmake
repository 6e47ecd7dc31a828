# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<folder> -P KoraxIncludeCheck.cmake
# Fails for any #include in the sources under ROOT whose path has a ".." in it:
# such a path climbs out of its folder, past the include roots that keep one
# layer from seeing the headers of another (korax_layer_include), and compiles.
if(NOT ROOT)
    message(FATAL_ERROR "KoraxIncludeCheck.cmake: ROOT is not set")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp" "${ROOT}/*.cc" "${ROOT}/*.inl")
list(SORT sources)
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    if(NOT lines)
        continue()
    endif()
    # The line numbers: file(STRINGS) keeps only the matching lines.
    file(STRINGS "${source}" all_lines)
    set(number 0)
    foreach(line IN LISTS all_lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">]")
            set(path "${CMAKE_MATCH_1}")
            if(path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)")
                file(RELATIVE_PATH shown "${ROOT}" "${source}")
                string(APPEND found "  ${shown}:${number}: #include \"${path}\"\n")
            endif()
        endif()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR
        "Includes that climb out of their folder with \"..\" (include a header of another layer as "
        "\"<layer>/<header>.h\", through the include root of a layer the target links):\n${found}")
endif()
