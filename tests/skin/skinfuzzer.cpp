// libFuzzer target: the input is a skin's skin.ini, as whoever made the skin wrote
// it, and the same bytes as the .xmms/config that names the skin. Both go through
// the INI reader; every colour text goes through the colour rule, which must give a
// colour the window can draw whatever the text is.
#include "playerconfig.h"
#include "skinlayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> directory;
QString iniPath;

// Values are one line of their file each; a line break in one would come from
// lines the reader joined.
void checkValue(const QString &value, const char *what)
{
    if (value.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "%s holds a line break: %s\n", what, qPrintable(value));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Lines over the length limit draw a warning each; thousands of runs a second
    // would bury libFuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    directory = std::make_unique<QTemporaryDir>();
    if (!directory->isValid())
        std::abort();
    iniPath = directory->filePath(QStringLiteral("skin.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    const SkinDefinition skin = readSkinDefinition(iniPath);
    for (const QString *text : {&skin.nameColorText, &skin.volumeColorText, &skin.detailsColorText,
                                &skin.currentTimeColorText, &skin.trackTimeColorText}) {
        checkValue(*text, "a colour text");
        if (!colorFromText(*text).isValid()) {
            std::fprintf(stderr, "no colour from \"%s\"\n", qPrintable(*text));
            std::abort();
        }
    }

    const QString skinName = readSkinName(iniPath);
    checkValue(skinName, "the skin name");
    return 0;
}
