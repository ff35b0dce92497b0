#include "zconfig.h"

#include "regularfileopen.h"

#include <INIReader.h>
#include <QFile>
#include <QtDebug>

#include <climits>
#include <cstdlib>

namespace {

// inih reads a line of at most this many characters; a longer one would be cut
// and its tail read as a line of its own.
constexpr int MaxLineLength = 198;

// inih treats an indented line as the continuation of the previous value. Skin
// and config files are often indented for looks, so every line is taken on its
// own: leading blanks are dropped before inih sees the text.
std::string normalised(const QByteArray &text, const QString &fileName)
{
    std::string out;
    out.reserve(text.size());
    int lineNumber = 0;
    for (QByteArray line : text.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.size() > MaxLineLength) {
            qWarning("tovel: %s line %d is longer than %d characters; ignored",
                     qPrintable(fileName), lineNumber, MaxLineLength);
            line.clear();
        }
        out.append(line.constData(), line.size());
        out.push_back('\n');
    }
    return out;
}

// One pair of matching quotes around a value is syntax, not content.
std::string unquoted(const std::string &value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

ZConfig::ZConfig(const QString &fileName, bool)
{
    QByteArray text;
    QFile file;
    QString problem;
    switch (openRegularFile(file, fileName, &problem)) {
    case RegularFileOpen::Opened:
        text = file.readAll();
        break;
    case RegularFileOpen::Missing:
        break;
    case RegularFileOpen::NotRegular:
    case RegularFileOpen::Failed:
    case RegularFileOpen::TooLarge:
        qWarning("tovel: %s: %s; read as empty", qPrintable(fileName), qPrintable(problem));
        break;
    }
    const std::string buffer = normalised(text, fileName);
    m_reader = std::make_unique<INIReader>(buffer.data(), buffer.size());
}

ZConfig::~ZConfig() = default;

bool ZConfig::hasEntry(const QString &group, const QString &key) const
{
    return m_reader->HasValue(group.toStdString(), key.toStdString());
}

QString ZConfig::readEntry(const QString &group, const QString &key,
                           const QString &defaultValue) const
{
    const std::string section = group.toStdString();
    const std::string name = key.toStdString();
    if (!m_reader->HasValue(section, name))
        return defaultValue;
    std::string value = m_reader->Get(section, name, std::string());
    // inih joins the values of a key given twice with newlines (no value can hold
    // one otherwise, see normalised()); the last one wins, as in most INI readers.
    const std::size_t lastBreak = value.rfind('\n');
    if (lastBreak != std::string::npos)
        value.erase(0, lastBreak + 1);
    return QString::fromStdString(unquoted(value));
}

int ZConfig::readNumEntry(const QString &group, const QString &key, int defaultValue) const
{
    if (!hasEntry(group, key))
        return defaultValue;
    const QByteArray text = readEntry(group, key).toUtf8();
    const long value = std::strtol(text.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}
