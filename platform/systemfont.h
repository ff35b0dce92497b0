// The phone's one system font. Every text of the front end is drawn in its family,
// whatever other fonts a machine has, so that a skin looks the same everywhere.
#ifndef TOVEL_PLATFORM_SYSTEMFONT_H
#define TOVEL_PLATFORM_SYSTEMFONT_H

#include <QFont>
#include <QString>

// "DejaVu Sans" (Debian's fonts-dejavu-core; its light face is in fonts-dejavu-extra).
QString systemFontFamily();

// The system font at `size` points as the phone counted them: one point per pixel
// of its screen, whatever resolution a display reports. A size of 0 or less keeps
// the default size.
QFont systemFont(int size);

// Makes the system font the application's default font. Needs the application
// object.
void useSystemFont();

#endif
