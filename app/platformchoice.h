// Which of Qt's platforms shows the window, settled before the application object
// exists: Qt aborts (with a core dump) when the platform it is given cannot start,
// and the player must not be started for a window that cannot be shown.
#ifndef TOVEL_APP_PLATFORMCHOICE_H
#define TOVEL_APP_PLATFORMCHOICE_H

#include <string>

// With a platform chosen (-platform NAME or QT_QPA_PLATFORM), that one; with a
// display (DISPLAY or WAYLAND_DISPLAY), Qt's own choice; else Qt's linuxfb on the
// framebuffer /dev/fb0. On linuxfb the window keeps its place at the bottom of the
// screen, no pointer is drawn and keys come from Qt's evdev input, unless the
// environment says otherwise. False, with one line saying why, when the platform
// cannot be linuxfb's framebuffer, or there is neither a display nor one.
bool choosePlatform(int argc, char **argv, std::string *error);

#endif
