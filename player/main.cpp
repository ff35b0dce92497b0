// tovel-player: plays a playlist with GStreamer and is driven over the control
// socket, as the front end expects of its "xmms" player.
//
//   tovel-player [--session N] [FILE | PLAYLIST.m3u | URI ...]
//
// Without arguments it plays its saved playlist from $HOME/.xmms/ (read afresh
// from the front end's list it was a copy of, see startlist.h), else the
// all-tracks list the front end writes into $HOME/.xmms/Playlist/.

#include "commands.h"
#include "controlserver.h"
#include "controlsocket.h"
#include "mprisservice.h"
#include "packet.h"
#include "player.h"
#include "playlist.h"
#include "replacefile.h"
#include "savedstate.h"
#include "startlist.h"
#include "tovelversion.h"

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

gboolean quitLoop(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop *>(loop));
    return G_SOURCE_CONTINUE;
}

void save(Player &player, const PlayerFiles &files)
{
    g_mkdir_with_parents(files.folder.c_str(), 0700);
    if (!player.entries().saveM3u(files.playlist))
        g_printerr("tovel-player: cannot save the playlist to %s\n", files.playlist.c_str());
    if (!saveSavedState(files.state, player.saveable()))
        g_printerr("tovel-player: cannot save the player state to %s\n", files.state.c_str());
}

// The player is started in the background by the front end's shell: it must not
// read from, or stop for, a terminal.
void detachInput()
{
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
}

// The front end starts its player with HOME="./". GLib refuses a relative home
// (with a warning, and a guess of its own), so it is made absolute here, before
// anything asks for it.
void makeHomeAbsolute()
{
    const char *home = g_getenv("HOME");
    if (!home || !*home || g_path_is_absolute(home))
        return;
    gchar *absolute = g_canonicalize_filename(home, nullptr);
    g_setenv("HOME", absolute, TRUE);
    g_free(absolute);
}

} // namespace

int main(int argc, char **argv)
{
    // Messages name files in the terminal's own character set (GLib converts
    // from UTF-8 by the locale; without it every non-ASCII letter is a "?").
    setlocale(LC_ALL, "");
    // Every entry plays on streaming threads of its own, and by default each new
    // thread may get an allocator arena of its own (up to eight per core): freed
    // pieces left in arenas that later threads seldom reuse whole made the
    // resident size creep up as entries went by. Two arenas hold the player's few
    // threads without contention worth the name, and reuse what was freed. Before
    // any thread starts; a MALLOC_ARENA_MAX of the user's own stands.
    if (!g_getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    // A write past the user's file size limit (ulimit -f) then fails as on a full
    // disk, and is reported where it happened, instead of ending the player. First
    // of all: GStreamer writes its registry and the audio output sizes a shared
    // memory file at start.
    signal(SIGXFSZ, SIG_IGN);
    makeHomeAbsolute();
    int session = 0;
    gchar **names = nullptr;
    gboolean help = FALSE, version = FALSE;
    GOptionEntry options[] = {
        {"session", 0, 0, G_OPTION_ARG_INT, &session, "Session number of the control socket", "N"},
        {"help", 'h', 0, G_OPTION_ARG_NONE, &help, nullptr, nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, nullptr, nullptr},
        {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &names, nullptr,
         "[FILE|PLAYLIST.m3u|URI...]"},
        {}};
    GOptionContext *context = g_option_context_new(nullptr);
    // GLib's own help begins "Usage:"; ours begins with the program's name, as the
    // other programs' do.
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_add_main_entries(context, options, nullptr);
    GError *error = nullptr;
    if (!g_option_context_parse(context, &argc, &argv, &error)) {
        g_printerr("tovel-player: %s\n", error->message);
        g_error_free(error);
        g_option_context_free(context);
        return 2;
    }
    g_option_context_free(context);
    if (help || version) {
        if (help)
            g_print("usage: tovel-player [--session N] [FILE | PLAYLIST.m3u | URI ...]\n"
                    "Plays music and is driven over its control socket. Without arguments it\n"
                    "plays its saved playlist from $HOME/.xmms/, else the all-tracks list\n"
                    "that the front end writes into $HOME/.xmms/Playlist/.\n"
                    "  --session N        session number of the control socket (default 0)\n"
                    "  --help             show this help and exit\n"
                    "  --version          show the version and exit\n");
        else
            g_print("tovel-player %s\n", TOVEL_VERSION);
        g_strfreev(names);
        return 0;
    }
    detachInput();
    signal(SIGPIPE, SIG_IGN);

    // Listen first: the front end asks for us a fixed time after starting us.
    localsocket::ListeningSocket listening;
    std::string refusal;
    if (!localsocket::listenAt(control::socketPath(session), &listening, &refusal)) {
        g_printerr("tovel-player: %s\n", refusal.c_str());
        g_strfreev(names);
        return 1;
    }

    PlayerFiles files = playerFilesUnder(g_get_home_dir());
    removeUnfinishedSaves(files.playlist);
    removeUnfinishedSaves(files.state);
    SavedState state = loadSavedState(files.state);
    Playlist playlist;
    bool resume = false;
    for (gchar **name = names; name && *name; ++name)
        if (playlist.add(*name) == 0)
            g_printerr("tovel-player: nothing to play in %s\n", *name);
    g_strfreev(names);
    if (playlist.size() == 0)
        resume = loadStartingList(files, state, playlist);

    Player player(std::move(playlist));
    player.restore(state, resume);

    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    CommandHandler commands(player);
    {
        ControlServer server(
            listening.fd,
            [&commands](uint16_t command, const std::string &payload) {
                return commands.handle(command, payload);
            },
            [loop] { g_main_loop_quit(loop); });
        // The desktop's media controls reach the player over its session bus.
        MprisService mpris(player, session, files.generatedLists,
                           [loop] { g_main_loop_quit(loop); });
        guint signals[] = {g_unix_signal_add(SIGTERM, quitLoop, loop),
                           g_unix_signal_add(SIGINT, quitLoop, loop),
                           g_unix_signal_add(SIGHUP, quitLoop, loop)};
        g_idle_add(
            [](gpointer p) {
                static_cast<Player *>(p)->preparePipeline();
                return G_SOURCE_REMOVE;
            },
            &player);

        g_main_loop_run(loop);

        for (guint id : signals)
            g_source_remove(id);
        save(player, files);
    }
    localsocket::closeListening(&listening);
    player.stop();
    g_main_loop_unref(loop);
    return 0;
}
