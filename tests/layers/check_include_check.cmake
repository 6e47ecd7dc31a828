# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<fixture folder> -DCHECK=<KoraxIncludeCheck.cmake> -P check_include_check.cmake
# The include check must fail on the fixture and name exactly its three
# climbing includes, and none of the dotted names that climb nowhere.
execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${ROOT}" -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "The include check passes on includes with \"..\":\n${output}")
endif()
string(REPLACE "\\" "/" output "${output}")
set(expected
    "model/climbs.h:5: #include \"../report/number_text.h\""
    "model/climbs.h:6: #include \"../report/number_text.h\""
    "model/climbs.h:7: #include \"model/../report/number_text.h\"")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The include check does not name ${line}:\n${output}")
    endif()
endforeach()
if(output MATCHES "fine\\.cpp")
    message(FATAL_ERROR "The include check names an include that climbs nowhere:\n${output}")
endif()
