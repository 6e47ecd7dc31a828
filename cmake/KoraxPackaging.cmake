# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation holds besides the two programs (the icon, the examples,
# the desktop entry, the theme icons, the man pages, the documentation) and
# how CPack packs it:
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

# Man pages, written by hand as users' guides (a test checks that korax-cli's
# names every option of its --help), and what Debian's policy asks of
# /usr/share/doc/korax: the copyright file, the changelog made from
# CHANGELOG.md, and the README with its pictures.
set(KORAX_MAINTAINER "KORAX developers <korax@example.org>")
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
    find_program(KORAX_GZIP gzip)
    if(NOT KORAX_GZIP AND KORAX_PACKAGED)
        message(FATAL_ERROR "The packaged build needs gzip for the man pages and the changelog.")
    endif()
endif()
if(KORAX_GZIP)
    set(man_dir ${CMAKE_BINARY_DIR}/man)
    set(man_pages "")
    set(pages korax-cli)
    if(KORAX_BUILD_GUI)
        list(APPEND pages korax)
    endif()
    foreach(page IN LISTS pages)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/${page}.1.in ${man_dir}/${page}.1 @ONLY)
        add_custom_command(
            OUTPUT ${man_dir}/${page}.1.gz
            COMMAND ${KORAX_GZIP} -9nf -k ${man_dir}/${page}.1
            DEPENDS ${man_dir}/${page}.1
            COMMENT "Man page of ${page}"
            VERBATIM)
        list(APPEND man_pages ${man_dir}/${page}.1.gz)
    endforeach()

    set(doc_dir ${CMAKE_BINARY_DIR}/doc)
    add_custom_command(
        OUTPUT ${doc_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
        COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/debian-changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                ${PROJECT_VERSION} ${KORAX_MAINTAINER} ${doc_dir}/changelog
        COMMAND ${KORAX_GZIP} -9nf ${doc_dir}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/debian-changelog
        COMMENT "The Debian changelog from CHANGELOG.md"
        VERBATIM)
    add_custom_target(korax_documentation ALL DEPENDS ${man_pages} ${doc_dir}/changelog.gz)

    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${doc_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The README's pictures, where its links look for them.
    file(GLOB readme_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.png)
    install(FILES ${readme_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
endif()

# Debian strips the .comment section (compiler versions) from what it installs.
if(KORAX_PACKAGED AND NOT WIN32 AND CMAKE_OBJCOPY)
    foreach(program korax-cli korax korax-cli-graphics)
        if(TARGET ${program})
            if(program STREQUAL korax-cli-graphics)
                set(installed ${CMAKE_INSTALL_LIBDIR}/korax/modules/${program}${CMAKE_SHARED_MODULE_SUFFIX})
            else()
                set(installed ${CMAKE_INSTALL_BINDIR}/${program})
            endif()
            install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
                          COMMAND_ERROR_IS_FATAL ANY)")
        endif()
    endforeach()
endif()

set(CPACK_PACKAGE_NAME korax)
set(CPACK_PACKAGE_VENDOR "KORAX developers")
set(CPACK_PACKAGE_CONTACT "${KORAX_MAINTAINER}")
# Debian's limits: a synopsis under 80 characters, description lines of at most 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "speech intelligibility (STIr) reports from ZELVANO measurement files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KORAX computes the revised speech transmission index STIr and the Z- and\n"
    "A-weighted levels of every test point in the comma-separated exports of the\n"
    "ZELVANO measurement program, and writes a summary report of all test points\n"
    "and of the best 90 % with histograms. korax is the window; korax-cli prints\n"
    "the same report, CSV and JSON exports and level studies on the command line.")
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
