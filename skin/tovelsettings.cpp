#include "tovelsettings.h"

#include "buttonmap.h"
#include "playerconfig.h"
#include "texthelpers.h"
#include "zconfig.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace {

const char groupName[] = "Tovel";

// A whole number of levels, 1 to the deepest scan: digits only, since toInt alone
// would also take a sign and surrounding blanks. A greater number scans as deep as
// can be.
bool checkScanDepth(QString &value, QString &problem)
{
    const bool digits = isAllDigits(value);
    bool fits = false;
    const int depth = digits ? value.toInt(&fits) : 0;
    if (digits && (!fits || depth > maxScanDepth)) {
        problem = QStringLiteral("is more than %1, the deepest scan").arg(maxScanDepth);
        value = QString::number(maxScanDepth);
        return true;
    }
    if (depth < 1) {
        problem = QStringLiteral("is not a whole number from 1 to %1").arg(maxScanDepth);
        return false;
    }
    value = QString::number(depth);
    return true;
}

// Wildcard patterns of file names, separated by blanks; a pattern names no folder.
bool checkTrackTypes(QString &value, QString &problem)
{
    const QStringList patterns =
        value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (patterns.isEmpty()) {
        problem = QStringLiteral("names no pattern");
        return false;
    }
    for (const QString &pattern : patterns) {
        if (pattern.contains(QLatin1Char('/'))) {
            problem = QStringLiteral("holds \"%1\", which is no file name pattern").arg(pattern);
            return false;
        }
    }
    value = patterns.join(QLatin1Char(' '));
    return true;
}

bool checkLists(QString &value, QString &problem)
{
    const QString lower = value.toLower();
    if (lower != QLatin1String("folders") && lower != QLatin1String("albums")) {
        problem = QStringLiteral("is neither folders nor albums");
        return false;
    }
    value = lower;
    return true;
}

bool checkOnOff(QString &value, QString &problem)
{
    const QString lower = value.toLower();
    if (lower != QLatin1String("on") && lower != QLatin1String("off")) {
        problem = QStringLiteral("is neither on nor off");
        return false;
    }
    value = lower;
    return true;
}

// "keep", or a whole number of percent; a greater number is the loudest.
bool checkStartVolume(QString &value, QString &problem)
{
    if (value.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0) {
        value = QStringLiteral("keep");
        return true;
    }
    const bool digits = isAllDigits(value);
    if (!digits) {
        problem =
            QStringLiteral("is neither keep nor a whole number from 0 to %1").arg(maxStartVolume);
        return false;
    }
    bool fits = false;
    const int volume = value.toInt(&fits);
    if (!fits || volume > maxStartVolume) {
        problem = QStringLiteral("is more than %1, the loudest").arg(maxStartVolume);
        value = QString::number(maxStartVolume);
        return true;
    }
    value = QString::number(volume);
    return true;
}

// A clockwise turn of the screen in degrees, a quarter turn at a time.
bool checkRotation(QString &value, QString &problem)
{
    for (const char *turn : {"0", "90", "180", "270"}) {
        if (value.trimmed() == QLatin1String(turn)) {
            value = QLatin1String(turn);
            return true;
        }
    }
    problem = QStringLiteral("is not 0, 90, 180 or 270");
    return false;
}

BaseFolderKind currentKind = BaseFolderKind::Prepared;

// Whether `line` starts a group, and whether that is "Tovel": the name between the
// brackets as it stands, in any letter case, as the reader matches it.
bool isGroupHeader(QByteArrayView line, bool *ours)
{
    const QByteArray trimmed = line.trimmed().toByteArray();
    if (!trimmed.startsWith('['))
        return false;
    const qsizetype end = trimmed.indexOf(']');
    *ours = end > 0 && trimmed.mid(1, end - 1).compare(groupName, Qt::CaseInsensitive) == 0;
    return true;
}

// Where lines go into the last group "Tovel" of `text`: after its last line, before
// the next group. -1 when there is no such group.
qsizetype endOfLastOwnGroup(const QByteArray &text)
{
    qsizetype end = -1;
    bool inOwn = false;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype next = text.indexOf('\n', at);
        next = next < 0 ? text.size() : next + 1;
        bool ours = false;
        const QByteArrayView line = QByteArrayView(text).sliced(at, next - at);
        if (isGroupHeader(line, &ours))
            inOwn = ours;
        // Blank lines at its end stay between the group and the next.
        if (inOwn && !line.trimmed().isEmpty())
            end = next;
        at = next;
    }
    return end;
}

} // namespace

BaseFolderKind baseFolderKind()
{
    return currentKind;
}

void setBaseFolderKind(BaseFolderKind kind)
{
    currentKind = kind;
}

const std::vector<SettingKey> &settingKeys()
{
    static const std::vector<SettingKey> keys = {
        {"ScanDepth", "How many folder levels below the music folder the lists take in (1 to 8)",
         "1", "8", checkScanDepth},
        {"TrackTypes", "Which files are tracks: name patterns separated by blanks, any letter case",
         "*.mp3 *.ogg *.wav *.wma *.aac",
         "*.mp3 *.ogg *.wav *.wma *.aac *.flac *.opus *.oga *.m4a *.wv *.spx *.mp2 *.ac3 *.mka",
         checkTrackTypes},
        {"Lists",
         "folders: one list per folder of the music folder; albums: also one per album folder",
         "folders", "albums", checkLists},
        {"FollowPlayer",
         "on: the screens show what other controllers do to the player, for one request every "
         "third tick",
         "off", "on", checkOnOff},
        {"StartVolume", "The volume set at start (0 to 100), or keep: the one the player has", "50",
         "keep", checkStartVolume},
        {"Buttons",
         "Button map: pairs of an evdev key code and a keypad key (CODE:KEY), apart by commas "
         "or blanks",
         "", defaultButtonMapText, checkButtonMap},
        {"Rotation",
         "How far the screen is turned clockwise for a panel mounted sideways: 0, 90, 180 or 270",
         "0", "0", checkRotation},
    };
    return keys;
}

const SettingKey &settingKey(const char *name)
{
    const std::vector<SettingKey> &keys = settingKeys();
    const auto row = std::find_if(keys.cbegin(), keys.cend(), [name](const SettingKey &key) {
        return std::strcmp(key.name, name) == 0;
    });
    Q_ASSERT(row != keys.cend());
    return *row;
}

QString settingValue(const QString &configPath, const SettingKey &key, BaseFolderKind kind)
{
    const QString fallback = QString::fromUtf8(key.defaultFor(kind));
    const ZConfig config(configPath, true);
    const QString group = QLatin1String(groupName);
    const QString name = QLatin1String(key.name);
    if (!config.hasEntry(group, name))
        return fallback;
    const QString written = config.readEntry(group, name);
    QString value = written;
    QString problem;
    const bool usable = key.check(value, problem);
    if (!usable)
        value = fallback;
    if (!problem.isEmpty())
        qWarning("tovel: %s: [Tovel] %s=\"%s\" %s; using %s", qPrintable(configPath), key.name,
                 qPrintable(written), qPrintable(problem), qPrintable(value));
    return value;
}

bool writeMissingSettings(const QString &configPath, QString *error)
{
    const ZConfig config(configPath, true);
    QByteArray lines;
    for (const SettingKey &key : settingKeys()) {
        if (config.hasEntry(QLatin1String(groupName), QLatin1String(key.name)))
            continue;
        lines += QByteArrayLiteral("; ") + key.meaning + '\n' + key.name + '=' +
                 key.desktopDefault + '\n';
    }
    if (lines.isEmpty())
        return true;

    QByteArray text;
    QFile existing(configPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(configPath, existing.errorString());
            return false;
        }
        text = existing.readAll();
        existing.close();
    }
    qsizetype at = endOfLastOwnGroup(text);
    if (at < 0) {
        if (!text.isEmpty())
            text += text.endsWith('\n') ? "\n" : "\n\n";
        text += QByteArrayLiteral("[") + groupName + "]\n";
        at = text.size();
    } else if (at > 0 && text.at(at - 1) != '\n') {
        text.insert(at++, '\n');
    }
    text.insert(at, lines);

    // In place of the file, all at once: the user's config is never left half written.
    // Unbuffered: QSaveFile commits a file whose buffered write failed at the flush.
    QSaveFile file(configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(configPath, file.errorString());
        return false;
    }
    return true;
}
