# The Debian package (cpack -G DEB, or `make package`): everything
# `cmake --install` puts in place, with its dependencies read from the
# binaries by dpkg-shlibdeps and the GStreamer plug-ins playback needs.

# The manual page and the documentation folder (copyright, changelog), the
# compressed ones compressed at build time as Debian wants them: gzip -n
# leaves out the name and time, so that the same sources give the same bytes.
set(KAVRO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kavro)
# The manual page's heading carries the release's version and date.
configure_file(${PROJECT_SOURCE_DIR}/docs/kavro.1.in ${CMAKE_BINARY_DIR}/kavro.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kavro.1.gz
  COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/kavro.1 > ${CMAKE_BINARY_DIR}/kavro.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/kavro.1 VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -n -9 -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(kavro_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/kavro.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/kavro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${KAVRO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavro)
set(CPACK_PACKAGE_VERSION "${KAVRO_PACKAGE_VERSION}")
# The changelog is history, written by hand: its newest entry must be this release.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog KAVRO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KAVRO_CHANGELOG_TOP MATCHES "^kavro \\(${KAVRO_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry (${KAVRO_CHANGELOG_TOP}) is not the release "
                      "${KAVRO_PACKAGE_VERSION}; add an entry for it")
endif()
set(CPACK_PACKAGE_VENDOR "Kavro developers")
set(CPACK_PACKAGE_CONTACT "Kavro developers <team@kavro.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://kavro.example")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: GStreamer finds its elements at run time.
# playbin, decodebin, the converters and the app sink that hands a video's
# pictures to the program's own window (base); the common demuxers and audio
# decoders and the automatic sinks (good); a sound output. The libav decoders (H.264, AAC and the like) are recommended, not
# required: they bring in FFmpeg's libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned media player / небольшой медиапроигрыватель")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kavro is a small media player for the desktop whose window is a narrow strip
drawn from pictures: a title bar, five picture buttons and a percentage bar
that follows playback. One file at a time is opened from the context menu,
then played, paused and stopped from the buttons, the menu or the keyboard.
Playback goes through GStreamer. The interface is in Russian.

Kavro - небольшой медиапроигрыватель, окно которого - узкая полоса из
картинок: заголовок, пять кнопок-картинок и шкала процентов, которая следует
за воспроизведением. Файлы открываются по одному из контекстного меню, а
воспроизводятся, приостанавливаются и останавливаются кнопками, из меню или с
клавиатуры. Воспроизведение идёт через GStreamer.]=])
include(CPack)
