#pragma once

#include <string>
#include <vector>

// The daemon's memory over a long life under a steady mixed load; see soak.cpp.
// `arguments` are [NAME=VALUE...] PLAYER groups (none: this build's daemon);
// `tracks` are played in a loop; `directory` holds homes, sockets and the bus.
int soakFigures(int seconds, const std::vector<std::string> &arguments,
                const std::vector<std::string> &tracks, const std::string &directory);
