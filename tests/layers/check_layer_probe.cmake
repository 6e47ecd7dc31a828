# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD_DIR=... -DCONFIG=... -DPROBE=<name> -DFORBIDDEN=<layer/header.h> -DSOURCE_DIR=<src> -P check_layer_probe.cmake
# A layer probe holds when layer_probe_<name>_ok builds and layer_probe_<name>_bad
# fails because the compiler cannot find FORBIDDEN. Any other outcome, such as
# the bad one failing for another reason, fails the test.
if(NOT EXISTS "${SOURCE_DIR}/${FORBIDDEN}")
    message(FATAL_ERROR "${FORBIDDEN} is not in ${SOURCE_DIR}: the probe would fail for that alone")
endif()
set(config "")
if(CONFIG)
    set(config --config "${CONFIG}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "layer_probe_${PROBE}_ok" ${config}
                RESULT_VARIABLE ok_result OUTPUT_VARIABLE ok_output ERROR_VARIABLE ok_output)
if(NOT ok_result EQUAL 0)
    message(FATAL_ERROR "layer_probe_${PROBE}_ok, with only a header of its own layer, does not build:\n${ok_output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "layer_probe_${PROBE}_bad" ${config}
                RESULT_VARIABLE bad_result OUTPUT_VARIABLE bad_output ERROR_VARIABLE bad_output)
if(bad_result EQUAL 0)
    message(FATAL_ERROR "layer_probe_${PROBE}_bad includes ${FORBIDDEN} and builds: the layer sees it")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" header "${FORBIDDEN}")
# GCC, clang and MSVC each name the header they cannot find in their own words.
set(missing "(${header}: No such file or directory|'${header}' file not found|Cannot open include file: '${header}')")
if(NOT bad_output MATCHES "${missing}")
    message(FATAL_ERROR "layer_probe_${PROBE}_bad fails, but not for a missing ${FORBIDDEN}:\n${bad_output}")
endif()
# And for nothing else before it.
string(REGEX REPLACE "[^\n]*${missing}[^\n]*" "" other_output "${bad_output}")
if(other_output MATCHES "error( C[0-9]+)?:")
    message(FATAL_ERROR "layer_probe_${PROBE}_bad fails for more than a missing ${FORBIDDEN}:\n${bad_output}")
endif()
