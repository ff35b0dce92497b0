// Key and focus handling of the player window.
#include "tovelplayer.h"

#include <QKeyEvent>

void TovelPlayer::keyPressEvent(QKeyEvent *) {}

void TovelPlayer::keyReleaseEvent(QKeyEvent *) {}

void TovelPlayer::focusInEvent(QFocusEvent *) {}

void TovelPlayer::focusOutEvent(QFocusEvent *) {}
