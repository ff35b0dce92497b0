#include "platformchoice.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *defaultFramebuffer = "/dev/fb0";

bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

void setDefault(const char *name, const char *value)
{
    setenv(name, value, 0);
}

// The platform named by Qt's own option, which comes before the variable.
std::string platformArgument(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0)
            return i + 1 < argc ? argv[i + 1] : "";
    }
    return {};
}

// The framebuffer a linuxfb platform string names ("linuxfb:fb=/dev/fb1:size=..."): its
// fb= option, else Qt's default.
std::string framebufferOf(const std::string &spec)
{
    size_t start = spec.find(':');
    while (start != std::string::npos) {
        const size_t end = spec.find(':', start + 1);
        const std::string option = spec.substr(start + 1, end - start - 1);
        if (option.compare(0, 3, "fb=") == 0)
            return option.substr(3);
        start = end;
    }
    return defaultFramebuffer;
}

bool framebufferOpens(const std::string &device, std::string *error)
{
    if (access(device.c_str(), R_OK | W_OK) == 0)
        return true;
    *error = "tovel: cannot use the framebuffer " + device + ": " + std::strerror(errno);
    if (errno == EACCES)
        *error += " (its group, usually video, must be one of yours)";
    return false;
}

void linuxfbDefaults()
{
    // The window sits at the bottom of a 320-pixel screen; Qt would stretch the first
    // window over the whole framebuffer.
    setDefault("QT_QPA_FB_FORCE_FULLSCREEN", "0");
    // Keypad only: no pointer to draw over the frame.
    setDefault("QT_QPA_FB_HIDECURSOR", "1");
    // Qt's evdev keyboard input, which takes the devices named in
    // QT_QPA_EVDEV_KEYBOARD_PARAMETERS (buttons are seldom a full keyboard).
    setDefault("QT_QPA_FB_NO_LIBINPUT", "1");
}

} // namespace

bool choosePlatform(int argc, char **argv, std::string *error)
{
    std::string platform = platformArgument(argc, argv);
    if (platform.empty() && isSet("QT_QPA_PLATFORM"))
        platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform.empty()) {
        if (platform.compare(0, 7, "linuxfb") != 0)
            return true;
        if (!framebufferOpens(framebufferOf(platform), error))
            return false;
        linuxfbDefaults();
        return true;
    }
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return true;
    if (access(defaultFramebuffer, F_OK) != 0) {
        *error = std::string("tovel: no display to show the window on: DISPLAY and "
                             "WAYLAND_DISPLAY are unset and there is no framebuffer ") +
                 defaultFramebuffer +
                 "; choose a platform with QT_QPA_PLATFORM (for example "
                 "linuxfb:fb=/dev/fb1, or offscreen)";
        return false;
    }
    if (!framebufferOpens(defaultFramebuffer, error))
        return false;
    setenv("QT_QPA_PLATFORM", (std::string("linuxfb:fb=") + defaultFramebuffer).c_str(), 1);
    linuxfbDefaults();
    return true;
}
