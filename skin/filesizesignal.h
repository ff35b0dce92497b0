// A write past the file size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default
// action ends the whole program. While an object of this class lives the signal
// is ignored, so such a write fails with EFBIG as on a full disk and is reported
// like one; the previous disposition comes back afterwards.
#ifndef TOVEL_SKIN_FILESIZESIGNAL_H
#define TOVEL_SKIN_FILESIZESIGNAL_H

#include <csignal>

class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_changed = sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_changed)
            sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_previous = {};
    bool m_changed = false;
};

#endif
