# The Debian package, made by `cpack -G DEB` from a build: exactly what
# `cmake --install` puts below /usr. The libraries' packages come from
# dpkg-shlibdeps on the installed programs; the rest are what they load or use at
# run time, which no linked library names.
set(CPACK_PACKAGE_NAME tovel)
set(CPACK_PACKAGE_VENDOR "Tovel")
set(CPACK_PACKAGE_CONTACT "Tovel developers <tovel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen skinnable music player front end for small keypad screens")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovel draws a 240x320 player, settings and equalizer screen from a skin folder\n\
and drives its own GStreamer player daemon over a local control socket. It comes\n\
with tovel-player, tovel-send, tovel-skin and tovel-ctl.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Decoders, the equalizer and the sinks the player builds its pipeline from (ugly
# brings the ASF demuxer that WMA needs, libav the WMA and AAC decoders); the font
# family every skin is drawn in and its light face; Qt's platform plugins (X11 among
# them), which Qt's library only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, fonts-dejavu-core, fonts-dejavu-extra, qt6-qpa-plugins")

include(CPack)
