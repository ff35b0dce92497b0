// tovel-skin: checks a skin folder and draws its four screens without a phone.
#include "musicscan.h"
#include "skincheck.h"
#include "skinfolder.h"
#include "skinpreview.h"
#include "tovelversion.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

// The caller picks the stream: stdout when the text was asked for with --help, stderr when the
// command line was wrong, so that the text never mixes into output a script reads.
void usage(FILE *to)
{
    std::fputs("usage: tovel-skin check DIR\n"
               "       tovel-skin preview DIR OUT\n"
               "       tovel-skin scan CONFIG FOLDER\n"
               "       tovel-skin --help | --version\n"
               "check lists what the player will make of the skin in DIR, one\n"
               "\"<file or group/key>: <problem>\" line each; exit status 0 when all is\n"
               "well, 1 when something is not, 2 when DIR is no skin.\n"
               "preview draws the player, settings, equalizer and playlist screens of the\n"
               "skin into OUT/player.png, settings.png, equalizer.png and playlists.png,\n"
               "in the language of the locale (LANG) as tovel shows them.\n"
               "scan tells how many tracks of the music folder FOLDER tovel's playlists\n"
               "take in with the [Tovel] settings of CONFIG (a base folder's .xmms/config);\n"
               "exit status 0 when there are some, 1 when none (saying which ScanDepth\n"
               "would reach tracks that lie deeper).\n",
               to);
}

int check(int argc, char **argv, const char *dirArg)
{
    // Qt keeps a reference to argc and uses argv for as long as the application object lives, so
    // both must outlast it; as parameters of this function they do.
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(dirArg);
    // checkSkin() requires a skin folder, so the state is settled first. Status 2 keeps "no skin
    // here" apart from 1, "a skin with problems".
    const SkinFolderState state = skinFolderState(dir);
    if (state != SkinFolderPresent) {
        std::fprintf(stderr, "tovel-skin: %s\n", qPrintable(skinFolderProblem(dir, state)));
        return 2;
    }
    const QStringList problems = checkSkin(dir);
    QTextStream out(stdout);
    for (const QString &line : problems)
        out << line << '\n';
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

// Subcommands need their exact number of arguments, so "check" without DIR falls through to the
// usage text and status 2. The two options ignore whatever follows them.
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tovel-skin %s\n", TOVEL_VERSION);
        return 0;
    }
    // No application object exists at this point: check() and scanMusic() each build their own,
    // and the options above need none.
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return check(argc, argv, argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0)
        return previewSkin(argc, argv, argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "scan") == 0)
        return scanMusic(argc, argv, argv[2], argv[3]);
    usage(stderr);
    return 2;
}
