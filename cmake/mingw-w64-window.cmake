# SPDX-License-Identifier: GPL-3.0-or-later
# The window build for 64-bit Windows (preset windows-window):
# the toolchain of the libraries, with their prefix where scripts/windows-libs
# keeps them unless KORAX_MINGW_PREFIX names one.
if(NOT KORAX_MINGW_PREFIX)
    execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-libs" --print
                    OUTPUT_VARIABLE KORAX_MINGW_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(KORAX_MINGW_PREFIX "${KORAX_MINGW_PREFIX}" CACHE PATH "Prefix of the Windows libraries (scripts/windows-libs)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-libs.cmake)
