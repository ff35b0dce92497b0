/*
 * One table pairs each message text with its value, and both the lookup and the printed list walk
 * it, so a new row reaches both.
 */
#include "tovelmessages.h"

#include <QByteArrayList>
#include <utility>

namespace {

// The texts are matched exactly as spelt: "prew" gives Previous, while "prev" gives nullopt.
const std::pair<const char *, TovelMessage> messageNames[] = {
    {"show", TovelMessage::Show},          {"volup", TovelMessage::VolumeUp},
    {"voldown", TovelMessage::VolumeDown}, {"play/pause", TovelMessage::PlayPause},
    {"next", TovelMessage::Next},          {"prew", TovelMessage::Previous},
};

} // namespace

bool isTovelChannel(const QByteArray &channel)
{
    return channel == TovelAppChannel || channel == TovelHardkeyChannel;
}

std::optional<TovelMessage> tovelMessage(const QByteArray &name)
{
    for (const auto &[text, message] : messageNames)
        if (name == text)
            return message;
    return std::nullopt;
}

QByteArray tovelMessageNames()
{
    QByteArrayList names;
    for (const auto &entry : messageNames)
        names << entry.first;
    return names.join(", ");
}
