# Install rules and packages: a drag-and-drop disk image on macOS, a .deb on Linux (scripts/package).
# `cmake --install` installs the files the package holds. Included after src/, so the targets exist.
include(GNUInstallDirs)
set(LOOPLINE_PACKAGING ${CMAKE_CURRENT_LIST_DIR})
set(LOOPLINE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

set(LOOPLINE_PACKAGE_MAINTAINER "Loopline maintainers <maintainers@loopline.invalid>" CACHE STRING
    "The maintainer named in the Linux package")
set(LOOPLINE_BUNDLE_ID "org.loopline.Loopline" CACHE STRING "The macOS bundle identifier")
set(LOOPLINE_CODESIGN_IDENTITY "-" CACHE STRING
    "The identity that signs the macOS bundle of the disk image (-: ad hoc, for local use only)")

# The bundle's Info.plist is filled in on every platform, so a test on Linux reads what macOS gets.
# LSMinimumSystemVersion: the oldest macOS the Qt in use supports, unless the build targets a later one.
if(Qt6_VERSION VERSION_LESS 6.5)
  set(LOOPLINE_MACOS_MINIMUM 10.14)
elseif(Qt6_VERSION VERSION_LESS 6.8)
  set(LOOPLINE_MACOS_MINIMUM 11.0)
elseif(Qt6_VERSION VERSION_LESS 6.10)
  set(LOOPLINE_MACOS_MINIMUM 12.0)
else()
  set(LOOPLINE_MACOS_MINIMUM 13.0)
endif()
if(CMAKE_OSX_DEPLOYMENT_TARGET VERSION_GREATER LOOPLINE_MACOS_MINIMUM)
  set(LOOPLINE_MACOS_MINIMUM ${CMAKE_OSX_DEPLOYMENT_TARGET})
endif()
set(LOOPLINE_BUNDLE_EXECUTABLE loopline)
set(LOOPLINE_BUNDLE_ICON loopline.icns)
configure_file(${LOOPLINE_PACKAGING}/macos/Info.plist.in ${LOOPLINE_PACKAGING_OUT}/Info.plist @ONLY)

# The copyright file: ours, and the licence of the report fonts built into the programs.
file(READ ${PROJECT_SOURCE_DIR}/src/exporters/fonts/LICENSE-LiberationSans.txt LOOPLINE_FONT_LICENCE)
string(REGEX REPLACE "\n+$" "" LOOPLINE_FONT_LICENCE "${LOOPLINE_FONT_LICENCE}")
# Debian's format: the text indented by one blank, an empty line written as " .".
while(LOOPLINE_FONT_LICENCE MATCHES "\n[ \t]*\n")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" LOOPLINE_FONT_LICENCE "${LOOPLINE_FONT_LICENCE}")
endwhile()
string(REPLACE "\n" "\n " LOOPLINE_FONT_LICENCE " ${LOOPLINE_FONT_LICENCE}")
configure_file(${LOOPLINE_PACKAGING}/copyright.in ${LOOPLINE_PACKAGING_OUT}/copyright @ONLY)

if(APPLE)
  if(TARGET loopline)
    set(icon ${LOOPLINE_PACKAGING}/macos/${LOOPLINE_BUNDLE_ICON})
    target_sources(loopline PRIVATE ${icon})
    set_source_files_properties(${icon} TARGET_DIRECTORY loopline PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
    set_target_properties(loopline PROPERTIES MACOSX_BUNDLE_INFO_PLIST ${LOOPLINE_PACKAGING_OUT}/Info.plist)
    install(TARGETS loopline BUNDLE DESTINATION .)
    # The command-line tool travels inside the bundle, so it uses the bundle's Qt.
    install(TARGETS loopline-cli RUNTIME DESTINATION loopline.app/Contents/MacOS)
    install(FILES ${LOOPLINE_PACKAGING_OUT}/copyright DESTINATION loopline.app/Contents/Resources)
    # Qt's deployment step copies Qt and the other libraries into the bundle and signs what it
    # changed; then the bundle is signed again with the entitlements (Apple Events).
    find_program(LOOPLINE_MACDEPLOYQT macdeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" REQUIRED)
    set(sign_options "")
    set(deploy_options "")
    if(NOT LOOPLINE_CODESIGN_IDENTITY STREQUAL "-")
      set(sign_options --options runtime --timestamp)
      set(deploy_options -hardened-runtime -timestamp)
    endif()
    set(entitlements ${LOOPLINE_PACKAGING}/macos/loopline.entitlements)
    install(CODE "
      set(app \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/loopline.app\")
      execute_process(COMMAND \"${LOOPLINE_MACDEPLOYQT}\" \"\${app}\" -always-overwrite
                              \"-executable=\${app}/Contents/MacOS/loopline-cli\"
                              \"-codesign=${LOOPLINE_CODESIGN_IDENTITY}\" ${deploy_options}
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND codesign --force ${sign_options} --entitlements \"${entitlements}\"
                              --sign \"${LOOPLINE_CODESIGN_IDENTITY}\" \"\${app}\"
                      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
elseif(UNIX)
  install(TARGETS loopline-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(manpages ${LOOPLINE_PACKAGING}/linux/loopline-cli.1)
  if(TARGET loopline)
    install(TARGETS loopline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/loopline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/loopline.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${LOOPLINE_PACKAGING}/linux/loopline.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    list(APPEND manpages ${LOOPLINE_PACKAGING}/linux/loopline.1)
  endif()
  # Manual pages and the changelog go compressed, as Debian wants them. The changelog's newest entry
  # is this version's (a test checks it), so a new version needs its entry.
  configure_file(${LOOPLINE_PACKAGING}/linux/changelog.in ${LOOPLINE_PACKAGING_OUT}/changelog @ONLY)
  set(gzipped "")
  foreach(input IN LISTS manpages ITEMS ${LOOPLINE_PACKAGING_OUT}/changelog)
    get_filename_component(name ${input} NAME)
    set(output ${LOOPLINE_PACKAGING_OUT}/${name}.gz)
    add_custom_command(OUTPUT ${output} COMMAND gzip -9 -n -c ${input} > ${output} DEPENDS ${input} VERBATIM)
    list(APPEND gzipped ${output})
  endforeach()
  add_custom_target(loopline_packaging_docs ALL DEPENDS ${gzipped})
  list(POP_BACK gzipped changelog)
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${LOOPLINE_PACKAGING_OUT}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/loopline)
endif()

set(CPACK_PACKAGE_NAME loopline)
set(CPACK_PACKAGE_VENDOR Loopline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ADR cue sheets and recording paperwork from Pro Tools sessions")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGE_FILE_NAME Loopline-${PROJECT_VERSION})
  set(CPACK_DMG_VOLUME_NAME Loopline)
elseif(UNIX)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LOOPLINE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # CPack puts the summary first; this is the text below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Loopline reads a Pro Tools session (a .ptx session, the session information\n"
      "exported as text, a cue list spreadsheet or its own backup), numbers the cues\n"
      "and writes the paperwork of an ADR recording: PDF cue sheets, workbooks, text\n"
      "lists, EDLs, MIDI files for streamer and beep generators, and a backup.\n"
      "This package holds the application and loopline-cli, its command-line tool.")
  string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
  if(LOOPLINE_PRODUCT_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LOOPLINE_PRODUCT_URL}")
  endif()
endif()
include(CPack)
