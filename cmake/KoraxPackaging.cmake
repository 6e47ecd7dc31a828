# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation holds besides the two programs (the icon, the examples,
# the desktop entry, the theme icons, the man pages) and how CPack packs it:
# a Debian package and a tarball, both laid out as <prefix>/bin and
# <prefix>/share, so that the packaged build finds ../share/korax/ beside its
# executable wherever it is unpacked.

install(FILES ${PROJECT_SOURCE_DIR}/examples/lecture_hall.csv ${PROJECT_SOURCE_DIR}/examples/meeting_room.csv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korax/examples)

if(KORAX_BUILD_GUI AND NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/korax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 48 256)
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/korax-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME korax.png)
    endforeach()
endif()

# Man pages: korax-cli's from its own --help and --version (help2man), so the
# two never drift; korax's from a page written by hand. A build without
# help2man simply has no korax-cli page, unless it is the packaged build.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
    find_program(KORAX_HELP2MAN help2man)
    find_program(KORAX_GZIP gzip)
    set(man_dir ${CMAKE_BINARY_DIR}/man)
    set(man_pages "")
    if(KORAX_HELP2MAN AND KORAX_GZIP)
        add_custom_command(
            OUTPUT ${man_dir}/korax-cli.1.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
            COMMAND ${KORAX_HELP2MAN} --no-info --section=1
                    "--name=summary reports of speech-intelligibility measurement files"
                    --include=${PROJECT_SOURCE_DIR}/packaging/korax-cli.h2m
                    --output=${man_dir}/korax-cli.1 $<TARGET_FILE:korax-cli>
            COMMAND ${KORAX_GZIP} -9nf ${man_dir}/korax-cli.1
            DEPENDS korax-cli ${PROJECT_SOURCE_DIR}/packaging/korax-cli.h2m
            COMMENT "Man page of korax-cli from its --help"
            VERBATIM)
        list(APPEND man_pages ${man_dir}/korax-cli.1.gz)
    elseif(KORAX_PACKAGED)
        message(FATAL_ERROR "The packaged build needs help2man and gzip for the man page of korax-cli "
                            "(apt-get install help2man); scripts/package installs it.")
    else()
        message(STATUS "help2man not found: no man page for korax-cli in this build")
    endif()
    if(KORAX_BUILD_GUI AND KORAX_GZIP)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/korax.1.in ${man_dir}/korax.1 @ONLY)
        add_custom_command(
            OUTPUT ${man_dir}/korax.1.gz
            COMMAND ${KORAX_GZIP} -9nc ${man_dir}/korax.1 > ${man_dir}/korax.1.gz
            DEPENDS ${man_dir}/korax.1
            COMMENT "Man page of korax")
        list(APPEND man_pages ${man_dir}/korax.1.gz)
    endif()
    if(man_pages)
        add_custom_target(korax_man_pages ALL DEPENDS ${man_pages})
        install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endif()

set(CPACK_PACKAGE_NAME korax)
set(CPACK_PACKAGE_VENDOR "KORAX developers")
set(CPACK_PACKAGE_CONTACT "KORAX developers <korax@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "speech intelligibility (STIr) reports and histograms from ZELVANO measurement files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KORAX reads the comma-separated exports of the ZELVANO measurement program (seven rows per test\n"
    "point, one per octave band 125 Hz to 8 kHz), computes per test point the revised speech\n"
    "transmission index STIr and the Z- and A-weighted levels, and shows a two-block summary report\n"
    "and histograms in its window. korax-cli prints the same report for files on its command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR "")

if(NOT WIN32)
    find_program(KORAX_DPKG dpkg)
    if(KORAX_DPKG)
        execute_process(COMMAND ${KORAX_DPKG} --print-architecture
                        OUTPUT_VARIABLE korax_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND CPACK_GENERATOR DEB)
    else()
        string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" korax_deb_arch)
    endif()
    set(CPACK_PACKAGE_FILE_NAME korax_${PROJECT_VERSION}_${korax_deb_arch})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korax_<version>_<arch>.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Qt loads its platform plugin at run time, and the PDF report asks for the
    # DejaVu fonts by name; no library that shlibdeps sees needs either.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
else()
    # The Windows window build (MSVC preset, untested here): a ZIP with the
    # programs and the Qt libraries and plugins that windeployqt lays beside
    # them, after the build in the build tree and again in the installed tree.
    # The mingw cross build is packed by scripts/windows-package instead.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME korax_${PROJECT_VERSION}_windows)
    if(TARGET korax AND MSVC)
        find_program(KORAX_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" REQUIRED)
        add_custom_command(TARGET korax POST_BUILD
            COMMAND ${KORAX_WINDEPLOYQT} --no-translations --no-compiler-runtime $<TARGET_FILE:korax>
            VERBATIM)
        install(CODE "execute_process(COMMAND \"${KORAX_WINDEPLOYQT}\" --no-translations --no-compiler-runtime
                      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korax.exe\" COMMAND_ERROR_IS_FATAL ANY)")
    endif()
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()

include(CPack)
