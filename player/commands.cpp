#include "commands.h"

#include "packet.h"

#include <array>
#include <cstring>

namespace {

// Numbers of a payload, taken only from the bytes that arrived; missing ones read 0.
template <typename T> T field(const std::string &payload, size_t index)
{
    T value{};
    size_t offset = index * sizeof(T);
    if (payload.size() >= offset + sizeof(T))
        std::memcpy(&value, payload.data() + offset, sizeof(T));
    return value;
}

// A string payload: up to its zero byte, or all of it when the zero is missing.
std::string text(const std::string &payload)
{
    return payload.substr(0, payload.find('\0'));
}

template <typename T> void put(std::string &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

Reply value(std::string data)
{
    Reply reply;
    reply.hasValue = true;
    reply.value = std::move(data);
    return reply;
}

Reply number(int32_t n)
{
    std::string data;
    put(data, n);
    return value(data);
}

Reply real(float f)
{
    std::string data;
    put(data, f);
    return value(data);
}

Reply truth(bool b)
{
    return number(b ? 1 : 0);
}

// Strings travel with their zero byte; an entry that does not exist has no data.
Reply string(const std::string &s, bool exists = true)
{
    return exists ? value(s + '\0') : value(std::string());
}

} // namespace

Reply CommandHandler::handle(uint16_t command, const std::string &payload)
{
    int32_t first = field<int32_t>(payload, 0);
    bool hasFirst = payload.size() >= sizeof(int32_t);
    switch (command) {
    case XMMS_CMD_PLAY:
        player.play();
        break;
    case XMMS_CMD_PAUSE:
        player.pause();
        break;
    case XMMS_CMD_STOP:
        player.stop();
        break;
    case XMMS_CMD_IS_PLAYING:
        return truth(player.isPlaying());
    case XMMS_CMD_IS_PAUSED:
        return truth(player.isPaused());
    case XMMS_CMD_GET_PLAYLIST_POS:
        return number(player.position());
    case XMMS_CMD_SET_PLAYLIST_POS:
        if (hasFirst)
            player.setPosition(first);
        break;
    case XMMS_CMD_GET_PLAYLIST_LENGTH:
        return number(player.length());
    case XMMS_CMD_PLAYLIST_CLEAR:
        player.clear();
        break;
    case XMMS_CMD_GET_OUTPUT_TIME:
        return number(player.outputTime());
    case XMMS_CMD_JUMP_TO_TIME:
        if (hasFirst)
            player.jumpTo(first);
        break;
    case XMMS_CMD_GET_VOLUME: {
        int left = 0, right = 0;
        player.volume(left, right);
        std::string data;
        put<int32_t>(data, left);
        put<int32_t>(data, right);
        return value(data);
    }
    case XMMS_CMD_SET_VOLUME:
        if (payload.size() >= 2 * sizeof(int32_t))
            player.setVolume(first, field<int32_t>(payload, 1));
        break;
    case XMMS_CMD_GET_SKIN:
        return string(skin);
    case XMMS_CMD_SET_SKIN:
        skin = text(payload);
        break;
    case XMMS_CMD_GET_PLAYLIST_FILE:
        return string(player.file(first), first >= 0 && first < player.length());
    case XMMS_CMD_GET_PLAYLIST_TITLE:
        return string(player.title(first), first >= 0 && first < player.length());
    case XMMS_CMD_GET_PLAYLIST_TIME:
        return number(player.entryTime(first));
    case XMMS_CMD_GET_INFO: {
        StreamInfo info = player.streamInfo();
        std::string data;
        put<int32_t>(data, info.bitrate);
        put<int32_t>(data, info.sampleRate);
        put<int32_t>(data, info.channels);
        return value(data);
    }
    case XMMS_CMD_PL_WIN_TOGGLE:
        if (hasFirst)
            playlistWindow = first != 0;
        break;
    case XMMS_CMD_EQ_WIN_TOGGLE:
        if (hasFirst)
            equalizerWindow = first != 0;
        break;
    case XMMS_CMD_MAIN_WIN_TOGGLE:
        if (hasFirst)
            mainWindow = first != 0;
        break;
    case XMMS_CMD_TOGGLE_AOT:
        if (hasFirst)
            alwaysOnTop = first != 0;
        break;
    case XMMS_CMD_IS_MAIN_WIN:
        return truth(mainWindow);
    case XMMS_CMD_IS_PL_WIN:
        return truth(playlistWindow);
    case XMMS_CMD_IS_EQ_WIN:
        return truth(equalizerWindow);
    case XMMS_CMD_PLAYLIST_PREV:
        player.prev();
        break;
    case XMMS_CMD_PLAYLIST_NEXT:
        player.next();
        break;
    case XMMS_CMD_GET_BALANCE:
        return number(player.balance());
    case XMMS_CMD_TOGGLE_REPEAT:
        player.toggleRepeat();
        break;
    case XMMS_CMD_TOGGLE_SHUFFLE:
        player.toggleShuffle();
        break;
    case XMMS_CMD_IS_REPEAT:
        return truth(player.isRepeat());
    case XMMS_CMD_IS_SHUFFLE:
        return truth(player.isShuffle());
    case XMMS_CMD_PLAYLIST_ADD_URL_STRING:
        player.add(text(payload));
        break;
    case XMMS_CMD_GET_EQ: {
        std::string data;
        put(data, player.preamp());
        for (int band = 0; band < 10; ++band)
            put(data, player.band(band));
        return value(data);
    }
    case XMMS_CMD_GET_EQ_PREAMP:
        return real(player.preamp());
    case XMMS_CMD_GET_EQ_BAND:
        return real(player.band(first));
    case XMMS_CMD_SET_EQ: {
        if (payload.size() < 11 * sizeof(float))
            break;
        std::array<float, 10> bands;
        for (size_t band = 0; band < bands.size(); ++band)
            bands[band] = field<float>(payload, band + 1);
        player.setEqualizer(field<float>(payload, 0), bands);
        break;
    }
    case XMMS_CMD_SET_EQ_PREAMP:
        if (payload.size() >= sizeof(float))
            player.setPreamp(field<float>(payload, 0));
        break;
    case XMMS_CMD_SET_EQ_BAND:
        if (payload.size() >= 2 * sizeof(int32_t))
            player.setBand(first, field<float>(payload, 1));
        break;
    case XMMS_CMD_QUIT: {
        Reply reply;
        reply.quitAfter = true;
        return reply;
    }
    case XMMS_CMD_PLAY_PAUSE:
        player.playPause();
        break;
    case XMMS_CMD_TOGGLE_EQ_ACTIVE:
        player.toggleEqActive();
        break;
    case XMMS_CMD_IS_EQ_ACTIVE:
        return truth(player.isEqActive());
    default:
        // Prefs and about boxes, eject, is_running and codes no client sends: the
        // acknowledgement alone.
        break;
    }
    return Reply();
}
