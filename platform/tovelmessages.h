// The two channels Tovel receives on and the six messages it understands there,
// named once for the window that acts on them and for tovel-send, which warns
// about a name that is none of them.
#ifndef TOVEL_PLATFORM_TOVELMESSAGES_H
#define TOVEL_PLATFORM_TOVELMESSAGES_H

#include <QByteArray>
#include <optional>

// The program's own channel, which a second launch also uses, and the phone's
// hard-key channel.
inline constexpr char TovelAppChannel[] = "Tovel";
inline constexpr char TovelHardkeyChannel[] = "/hardkey/bc";

enum class TovelMessage { Show, VolumeUp, VolumeDown, PlayPause, Next, Previous };

// True for "Tovel" and "/hardkey/bc".
bool isTovelChannel(const QByteArray &channel);

// The message a name stands for. Names are whole and case-sensitive: "Show" or
// "show " is no message of Tovel's.
std::optional<TovelMessage> tovelMessage(const QByteArray &name);

// The six names, comma-separated, for telling the user what Tovel understands.
QByteArray tovelMessageNames();

#endif
