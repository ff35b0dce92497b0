// Looking at and opening playlist entries and playlists without ever blocking
// the main loop: open() or read() on a FIFO or a device can wait for good, so
// only regular files are opened, and a descriptor is kept only once fstat on it
// says that it is one (the name may have been given to something else since).
// Files of the kernel's trees (/proc, /sys, /dev) count as none, though stat may
// call them regular.
#ifndef TOVEL_PLAYER_REGULARFILE_H
#define TOVEL_PLAYER_REGULARFILE_H

#include <string>

// Whether `path` names a regular file, following links. Only stats it. When not,
// `problem` (if given) says why.
bool isRegularFile(const std::string &path, std::string *problem = nullptr);

// A read-only descriptor of the regular file `path`, or -1.
int openRegularFile(const std::string &path);

// The regular file `path`, whole or its first `limit` bytes; false when it is none
// or cannot be read. `truncated` (if given) says whether bytes were left unread.
bool readRegularFile(const std::string &path, std::string &contents,
                     size_t limit = std::string::npos, bool *truncated = nullptr);

#endif
