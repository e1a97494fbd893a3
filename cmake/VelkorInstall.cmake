# Installing Velkor and its Debian package (scripts/package.sh runs CPack on
# these rules): every plug-in bundle the build makes, the stand-alone
# application as `velkor`, velkor-render (tools/), the desktop entry, the
# icons, the manual page and the package's documents.

include(GNUInstallDirs)

# Installing (and so packaging) takes what is built and builds nothing more:
# scripts/package.sh builds what the package holds, and not every test and
# benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VELKOR_LINUX_DIR ${CMAKE_SOURCE_DIR}/resources/linux)

# ---- plug-ins: every VST3 and LV2 bundle of every edition -------------------
# Each JUCE format target knows the bundle it builds, so an edition added
# later is installed without a rule of its own. Hosts look in <prefix>/lib/vst3
# and <prefix>/lib/lv2 (no multiarch folder).
get_property(velkor_all_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
set(VELKOR_PLUGIN_BUNDLE_TARGETS "")
foreach(target IN LISTS velkor_all_targets)
    get_target_property(artefact ${target} JUCE_PLUGIN_ARTEFACT_FILE)
    if(NOT artefact)
        continue()
    endif()
    if(target MATCHES "_VST3$")
        set(destination lib/vst3)
    elseif(target MATCHES "_LV2$")
        set(destination lib/lv2)
    else()
        continue()
    endif()
    list(APPEND VELKOR_PLUGIN_BUNDLE_TARGETS ${target})
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${destination}
        USE_SOURCE_PERMISSIONS)
endforeach()

# ---- the application, as `velkor` -------------------------------------------
install(PROGRAMS $<TARGET_FILE:Velkor_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velkor)
install(FILES ${VELKOR_LINUX_DIR}/velkor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# ---- icons: the SVG, and PNGs drawn from it at build time -------------------
set(VELKOR_ICON_SVG ${VELKOR_LINUX_DIR}/velkor.svg)
set(VELKOR_ICON_SIZES 48 128 256)
install(FILES ${VELKOR_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(velkor_icon_pngs "")
    foreach(size IN LISTS VELKOR_ICON_SIZES)
        set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velkor.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${VELKOR_ICON_SVG}
            DEPENDS ${VELKOR_ICON_SVG}
            COMMENT "Drawing the ${size} px icon"
            VERBATIM)
        list(APPEND velkor_icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(velkor_icons ALL DEPENDS ${velkor_icon_pngs})
else()
    message(WARNING "rsvg-convert not found: no PNG icons (install librsvg2-bin)")
endif()

# ---- the manual pages (velkor, velkor-render), compressed as Debian keeps them
# Every page in resources/man; adding one configures again.
file(GLOB VELKOR_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/*.1)
set(velkor_man_gz)
foreach(page IN LISTS VELKOR_MAN_PAGES)
    get_filename_component(page_name ${page} NAME)
    set(man_gz ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
    add_custom_command(OUTPUT ${man_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${page} ${man_gz}
        DEPENDS ${page}
        VERBATIM)
    list(APPEND velkor_man_gz ${man_gz})
endforeach()
if(velkor_man_gz)
    add_custom_target(velkor_man ALL DEPENDS ${velkor_man_gz})
    install(FILES ${velkor_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# ---- the package's documents -------------------------------------------------
# A native package's change log, from the version; the date is the build's.
string(TIMESTAMP velkor_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VELKOR_PACKAGE_MAINTAINER "Quorvan <packages@quorvan.audio>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog
    "velkor (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Velkor ${PROJECT_VERSION}.\n\n"
    " -- ${VELKOR_PACKAGE_MAINTAINER}  ${velkor_changelog_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_BINARY_DIR}/package/changelog
        ${CMAKE_BINARY_DIR}/package/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
    VERBATIM)
add_custom_target(velkor_package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
set(velkor_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/velkor)
install(FILES ${VELKOR_LINUX_DIR}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
    ${CMAKE_SOURCE_DIR}/resources/fonts/OFL-Cinzel.txt ${CMAKE_SOURCE_DIR}/resources/fonts/OFL-BarlowCondensed.txt
    DESTINATION ${velkor_doc_dir})

# ---- stripping -----------------------------------------------------------------
# A stripping install (CPACK_STRIP_FILES, `cmake --install --strip`) strips
# only what install(TARGETS) puts in place; the bundles and the renamed
# application are installed as files, and are stripped here, last.
install(CODE "set(velkor_strip \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP AND velkor_strip)
        foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            if(installed MATCHES "/lib/(vst3|lv2)/.*\\.so$" OR installed MATCHES "/bin/velkor$")
                execute_process(COMMAND "${velkor_strip}" --strip-unneeded "$ENV{DESTDIR}${installed}"
                    RESULT_VARIABLE failed)
                if(failed)
                    message(FATAL_ERROR "could not strip ${installed}")
                endif()
            endif()
        endforeach()
    endif()
]])

# ---- the Debian package --------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvan)
set(CPACK_PACKAGE_CONTACT ${VELKOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "generative groove instrument (VST3, LV2 and stand-alone)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "From two of fifteen styles, a blend between them, an amount of chaos, a
feel, key, swing and density, Velkor composes a four-track pattern (drums,
an acid line, bass and a lead) and plays it with its own synthesisers
through a master effects chain. It runs as a VST3 or LV2 plug-in in a host,
or as a stand-alone application on JACK or ALSA, and renders loops and loop
packs from the command line with velkor-render.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvan.audio")
# Run-time dependencies from what the installed binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libjack is loaded when the application starts; a JACK server is a choice.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
