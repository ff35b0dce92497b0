// The screens in the language of a locale for as long as the object lives: the
// locale is set as LANG (LC_ALL and the rest cleared) and the application takes the
// translation that tovel would take in it. Needs the application object.
#ifndef TOVEL_TESTS_SUPPORT_SCREENLANGUAGE_H
#define TOVEL_TESTS_SUPPORT_SCREENLANGUAGE_H

#include <QByteArray>
#include <QList>
#include <QPair>

class QTranslator;

class ScreenLanguage
{
public:
    explicit ScreenLanguage(const char *lang);
    ~ScreenLanguage();
    ScreenLanguage(const ScreenLanguage &) = delete;
    ScreenLanguage &operator=(const ScreenLanguage &) = delete;

    // Whether a translation was installed (none for Russian and C).
    bool translated() const { return m_translator != nullptr; }

private:
    QList<QPair<const char *, QByteArray>> m_saved; // unset ones are null
    QTranslator *m_translator = nullptr;
};

#endif
