// Which translation the screens take for the user's locale settings.
#include "translation.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

const char *const localeVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

struct LanguageCase
{
    const char *lcAll, *lcMessages, *lang, *language; // null: unset
    QStringList installed;
    const char *expected; // "" for the written Russian texts
};

} // namespace

TEST(ScreenLanguage, FollowsTheLocaleAsGettextReadsIt)
{
    const QStringList en{"en"};
    const LanguageCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, en, ""},
        {nullptr, nullptr, "C", nullptr, en, ""},
        {nullptr, nullptr, "POSIX", nullptr, en, ""},
        {nullptr, nullptr, "C.UTF-8", nullptr, en, ""},
        {nullptr, nullptr, "ru_RU.UTF-8", nullptr, en, ""},
        {nullptr, nullptr, "ru_UA", nullptr, en, ""},
        {nullptr, nullptr, "en_GB.UTF-8", nullptr, en, "en"},
        // Every other language gets English, unless it has a translation of its own.
        {nullptr, nullptr, "de_DE.UTF-8", nullptr, en, "en"},
        {nullptr, nullptr, "sr_RS@latin", nullptr, en, "en"},
        {nullptr, nullptr, "de_DE.UTF-8", nullptr, {"de", "en"}, "de"},
        // LC_ALL before LC_MESSAGES before LANG.
        {"ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr, en, ""},
        {"C", nullptr, "en_US.UTF-8", nullptr, en, ""},
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", nullptr, en, "en"},
        {"", "", "fr_FR.UTF-8", nullptr, en, "en"},
        // LANGUAGE lists the wanted languages in order, but not under the C locale.
        {nullptr, nullptr, "ru_RU.UTF-8", "en", en, "en"},
        {nullptr, nullptr, "en_US.UTF-8", "ru:en", en, ""},
        {nullptr, nullptr, "en_US.UTF-8", "de:ru", en, ""},
        // The locale's own language comes after those of LANGUAGE.
        {nullptr, nullptr, "ru_RU.UTF-8", "de", en, ""},
        {nullptr, nullptr, "ru_RU.UTF-8", "de:en", en, "en"},
        {nullptr, nullptr, "C.UTF-8", "en", en, ""},
        {nullptr, nullptr, "en_US.UTF-8", "", en, "en"},
    };

    QList<QPair<const char *, QByteArray>> saved;
    for (const char *name : localeVariables)
        saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});

    for (const LanguageCase &c : cases) {
        const char *values[] = {c.lcAll, c.lcMessages, c.lang, c.language};
        for (size_t i = 0; i < std::size(localeVariables); ++i) {
            if (values[i])
                qputenv(localeVariables[i], values[i]);
            else
                qunsetenv(localeVariables[i]);
        }
        EXPECT_EQ(translationFor(userLanguages(), c.installed).toStdString(), c.expected)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)")
            << " LANGUAGE=" << (c.language ? c.language : "(unset)");
    }

    for (const auto &[name, value] : saved) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}
