/*
 * Splits each location after its last '/' and keeps the two halves as zero-ended strings in
 * append-only blocks. An entry holds two 32-bit places, which at() and equals() turn back into
 * text through stored().
 */
#include "playlistnames.h"

#include <cstring>

// Starts a new block when the text and its zero byte do not fit in the rest of the last one, so a
// string never spans two blocks.
uint32_t PlaylistNames::store(std::string_view text)
{
    if (used + text.size() + 1 > BlockSize) {
        blocks.push_back(std::make_unique<char[]>(BlockSize));
        used = 0;
    }
    char *at = blocks.back().get() + used;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    // Block number and offset in one number: offset 100 in the third block gives 2 * 65536 + 100 =
    // 131172, which stored() divides back into 2 and 100.
    const auto place = uint32_t((blocks.size() - 1) * BlockSize + used);
    used += text.size() + 1;
    return place;
}

std::string_view PlaylistNames::stored(uint32_t place) const
{
    return blocks[place / BlockSize].get() + place % BlockSize;
}

void PlaylistNames::add(std::string_view location)
{
    const size_t slash = location.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : location.substr(0, slash + 1);
    const std::string_view name = location.substr(folder.size());
    uint32_t folderPlace = 0;
    // Only the entry just before is compared, so a folder that comes back later in the list is
    // stored again.
    if (!entries.empty() && stored(entries.back().folder) == folder)
        folderPlace = entries.back().folder;
    else
        folderPlace = store(folder);
    entries.push_back({folderPlace, store(name)});
}

std::string PlaylistNames::at(size_t index) const
{
    const Entry &entry = entries[index];
    std::string location(stored(entry.folder));
    location += stored(entry.name);
    return location;
}

bool PlaylistNames::equals(size_t index, std::string_view location) const
{
    const Entry &entry = entries[index];
    const std::string_view folder = stored(entry.folder);
    return location.size() >= folder.size() && location.substr(0, folder.size()) == folder &&
           location.substr(folder.size()) == stored(entry.name);
}

void PlaylistNames::clear()
{
    // Given back to the system, not kept for a list that may never come.
    std::vector<std::unique_ptr<char[]>>().swap(blocks);
    std::vector<Entry>().swap(entries);
    // A full block count makes the next store() allocate before it reaches for blocks.back().
    used = BlockSize;
}
