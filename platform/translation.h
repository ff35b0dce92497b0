// The language of the screens. Their texts are written in Russian, which also stands
// for the C locale; every other language gets a translation, English unless one of
// its own is installed.
#ifndef TOVEL_PLATFORM_TRANSLATION_H
#define TOVEL_PLATFORM_TRANSLATION_H

#include <QString>
#include <QStringList>

class QTranslator;

// The languages the user asks for, most wanted first, as gettext reads the
// environment: none under the C or POSIX locale (LC_ALL, else LC_MESSAGES, else
// LANG), else those of LANGUAGE and then that locale's own. Each is a lower-case
// language code ("en_GB.UTF-8" gives "en").
QStringList userLanguages();

// The translation that shows `languages`, chosen among the languages of the
// installed `translations`: the first wanted one that is installed, or nothing when
// Russian comes first or nothing is asked for; English for any other.
QString translationFor(const QStringList &languages, const QStringList &translations);

// Where tovel_<language>.qm lie: beside the programs' folder as installed, and in the
// build tree the same way.
QString translationsFolder();

// Installs the translation of the user's language into the application and returns
// it (owned by the application), or null when the written texts stand. Needs the
// application object.
QTranslator *useUserLanguage();

#endif
