// The locations of a playlist, compactly: every folder and file name is a
// zero-ended run of bytes in blocks of 64 KiB, and an entry is two places in them.
// An entry in the same folder as the one before it (an album's tracks, listed in
// order) shares that folder's bytes, so a list of a large collection costs little
// more than its file names. Blocks are never moved, so the list grows without
// ever holding two copies of itself.
#ifndef TOVEL_PLAYER_PLAYLISTNAMES_H
#define TOVEL_PLAYER_PLAYLISTNAMES_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PlaylistNames
{
public:
    // `location` holds no zero byte and is at most a block long.
    void add(std::string_view location);
    std::string at(size_t index) const;
    bool equals(size_t index, std::string_view location) const;
    size_t size() const { return entries.size(); }
    void clear();

    static constexpr size_t BlockSize = size_t(1) << 16;

private:
    struct Entry
    {
        uint32_t folder; // where its folder (with the final '/') begins
        uint32_t name;   // where the rest begins
    };
    uint32_t store(std::string_view text);
    std::string_view stored(uint32_t place) const;

    std::vector<std::unique_ptr<char[]>> blocks;
    size_t used = BlockSize; // bytes taken in the last block; full when there is none
    std::vector<Entry> entries;
};

#endif
