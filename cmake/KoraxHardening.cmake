# SPDX-License-Identifier: GPL-3.0-or-later
# The packaged build is hardened as Debian 12 builds its own packages
# (dpkg-buildflags with hardening=+all): fortified C library calls, stack
# protector, read-only relocations bound at start-up, position-independent
# executables. Other builds keep the plain flags, so that the sanitizer and
# fuzz presets see the code as written.
if(KORAX_PACKAGED AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # _FORTIFY_SOURCE works only with the optimiser (and warns without it).
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
endif()
