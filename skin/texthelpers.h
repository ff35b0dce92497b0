// Text decoding through named codecs, and path splitting at the last "/" or ".".
#ifndef TOVEL_SKIN_TEXTHELPERS_H
#define TOVEL_SKIN_TEXTHELPERS_H

#include <QString>

QString UTF(const char *text);  // codec "UTF-8"
QString ANSI(const char *text); // codec "CP1251"
QString KOI(const char *text);  // codec "KOI8U"

QString directoryPart(const QString &path); // up to and including the last "/"; "" without one
QString filePart(const QString &path);      // after the last "/"; "" without one

QString tovelGetPath(const char *path); // up to and including the last "/"
QString tovelGetFile(const char *path); // after the last "/"; empty without one
QString tovelGetMime(const char *path); // after the last "."; null without one
QString getMime(QString path);          // after the last "."; the whole text without one

// Decodes bytes that are valid UTF-8 as UTF-8, anything else with the codec named
// `fallbackCodec` (Latin-1 when no such codec exists).
QString decodeTitle(const char *bytes, const char *fallbackCodec);

// Whether `text` is one or more of the digits 0 to 9 and nothing else: no sign, no
// blank, no prefix, all of which toInt would take.
bool isAllDigits(QStringView text);

#endif
