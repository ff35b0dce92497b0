/*
 * Swaps the locale variables and the application's translator on construction and puts both back
 * on destruction, so objects that overlap must end in the reverse order of their making.
 */
#include "screenlanguage.h"

#include "translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
const char *const localeVariables[] = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"};
}

ScreenLanguage::ScreenLanguage(const char *lang)
{
    for (const char *name : localeVariables) {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        // LC_ALL, LC_MESSAGES and LANGUAGE would win over LANG.
        qunsetenv(name);
    }
    qputenv("LANG", lang);
    m_translator = useUserLanguage();
}

ScreenLanguage::~ScreenLanguage()
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    for (const auto &[name, value] : m_saved) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}
