# The Debian package, made by `cpack -G DEB` from a build: exactly what
# `cmake --install` puts below /usr. The libraries' packages come from
# dpkg-shlibdeps on the installed programs; the rest are what they load or use at
# run time, which no linked library names.
set(CPACK_PACKAGE_NAME tovel)
set(CPACK_PACKAGE_VENDOR "Tovel")
set(CPACK_PACKAGE_CONTACT "${TOVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen skinnable music player front end for small keypad screens")
# The extended description, in lines that fit 80 columns with the space the
# control file puts before each.
set(CPACK_PACKAGE_DESCRIPTION
    "Tovel draws a 240x320 player, settings and equalizer screen from a skin\n\
folder and drives its own GStreamer player daemon over a local control\n\
socket. It comes with tovel-player, tovel-send, tovel-skin and tovel-ctl.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs lose their symbols and debug information (CMake's strip) and the
# compilers' names, which nothing reads (the .comment section, as dh_strip does).
set(CPACK_STRIP_FILES ON)
set(TOVEL_PROGRAMS tovel tovel-player tovel-send tovel-skin tovel-ctl)
foreach(program IN LISTS TOVEL_PROGRAMS)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Decoders, the equalizer and the sinks the player builds its pipeline from (ugly
# brings the ASF demuxer that WMA needs, libav the WMA and AAC decoders); the font
# family every skin is drawn in and its light face; Qt's platform plugins (X11 among
# them), which Qt's library only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-alsa, fonts-dejavu-core, fonts-dejavu-extra, qt6-qpa-plugins")

# A compact font for the Chinese and Japanese letters DejaVu lacks; Qt falls back to it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, gstreamer1.0-plugins-bad")

include(CPack)
