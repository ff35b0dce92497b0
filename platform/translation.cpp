/*
 * Turns the locale environment into a list of language codes, matches it against the .qm files
 * found on disk and loads the chosen one into the application. useUserLanguage() runs that whole
 * path; the choice itself, translationFor(), touches neither disk nor environment. An empty string
 * from it means that no translator is loaded.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTranslator>

namespace {

const QString source = QStringLiteral("ru");
const QString fallback = QStringLiteral("en");
const QString prefix = QStringLiteral("tovel_");
const QString suffix = QStringLiteral(".qm");

// "en_GB.UTF-8@euro" -> "en"
QString languageCode(const QString &locale)
{
    // Without a separator indexOf() gives -1, and left(-1) keeps the whole string: "de" stays
    // "de".
    const qsizetype end = locale.indexOf(QRegularExpression(QStringLiteral("[_.@]")));
    return locale.left(end).toLower();
}

bool isCLocale(const QString &locale)
{
    // An unset locale gives an empty code and counts as C; "C.UTF-8" is cut to "c".
    const QString code = languageCode(locale);
    return code.isEmpty() || code == QLatin1String("c") || code == QLatin1String("posix");
}

QStringList installedTranslations(const QString &folder)
{
    QStringList languages;
    for (const QString &file : QDir(folder).entryList({prefix + '*' + suffix}, QDir::Files))
        languages << file.mid(prefix.size()).chopped(suffix.size());
    return languages;
}

} // namespace

QStringList userLanguages()
{
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name);
        if (!locale.isEmpty())
            break;
    }
    // gettext too ignores LANGUAGE under the C locale.
    if (isCLocale(locale))
        return {};
    QStringList languages;
    const QStringList asked = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
    // LANGUAGE=de:fr under the locale en_GB.UTF-8 gives de, fr, en.
    for (const QString &entry : asked + QStringList{locale}) {
        if (!isCLocale(entry))
            languages << languageCode(entry);
    }
    languages.removeDuplicates();
    return languages;
}

QString translationFor(const QStringList &languages, const QStringList &translations)
{
    for (const QString &language : languages) {
        // Russian has no file to be found in the list, so it ends the search here: "ru", "de"
        // gives no translation even with "de" installed.
        if (language == source)
            return {};
        if (translations.contains(language))
            return language;
    }
    // English is returned even when it is not among the translations; load() in useUserLanguage()
    // then fails and the warning is printed.
    return languages.isEmpty() ? QString() : fallback;
}

QString translationsFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" TOVEL_TRANSLATIONS_FROM_BIN));
}

QTranslator *useUserLanguage()
{
    const QString folder = translationsFolder();
    const QString language = translationFor(userLanguages(), installedTranslations(folder));
    if (language.isEmpty())
        return nullptr;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(prefix + language, folder)) {
        qWarning("%s: no %s%s in %s: the screens stay in Russian",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(prefix + language),
                 qPrintable(suffix), qPrintable(folder));
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
