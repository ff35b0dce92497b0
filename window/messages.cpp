// Messages from the two channels "Tovel" and "/hardkey/bc".
#include "tovelplayer.h"

void TovelPlayer::slotQCopReceived(const QByteArray &, const QByteArray &) {}
