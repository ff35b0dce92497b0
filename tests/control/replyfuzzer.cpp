// libFuzzer target: the input is played as the player's reply stream to every getter
// of the control client, through a real socket, so that no reply can crash it or make
// it read beyond the data it was sent (AddressSanitizer watches the buffers).
#include "xmmsctrl.h"

#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Guards `input`, which the fuzzing thread replaces while the server thread may be copying it.
std::mutex inputMutex;
std::string input;
// Kept at file scope, like the socket path, because the exit handler takes no arguments.
std::string directory;
std::string socketPath;

// Loops because a stream may deliver fewer bytes than asked for. Gives false on an error or when
// the peer closes early; a length of 0 succeeds without touching the socket, which is what a
// request without payload needs.
bool readExact(int fd, char *buffer, size_t length)
{
    while (length > 0) {
        ssize_t n = recv(fd, buffer, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= size_t(n);
    }
    return true;
}

// Takes each request and answers it with the whole current input, then closes.
void serve(int listener)
{
    for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        RequestPktHeader header;
        // The announced length is checked against this size before reading. A request with a
        // larger payload gets no reply, just the close.
        char payload[64];
        if (readExact(fd, reinterpret_cast<char *>(&header), sizeof header) &&
            header.data_length <= sizeof payload && readExact(fd, payload, header.data_length)) {
            std::string reply;
            {
                // Held for the copy alone, so that a slow send does not keep the next input
                // waiting.
                std::lock_guard<std::mutex> lock(inputMutex);
                reply = input;
            }
            size_t sent = 0;
            while (sent < reply.size()) {
                // The client may hang up before taking the whole input; without MSG_NOSIGNAL the
                // resulting SIGPIPE would end the fuzzer.
                ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
        // The close is what ends a reply shorter than the client expects.
        close(fd);
    }
}

void removeDirectory()
{
    unlink(socketPath.c_str());
    rmdir(directory.c_str());
}

// Reads up to the zero byte, so that AddressSanitizer notices a string without one. The volatile
// keeps the otherwise unused strlen from being optimized away.
void touch(char *string)
{
    if (string) {
        volatile size_t length = strlen(string);
        (void)length;
        g_free(string);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovel-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so the name is copied out only afterwards.
    if (!mkdtemp(pattern.data()))
        abort();
    directory = pattern;
    // Must come before g_get_tmp_dir below, since GLib remembers the directory from its first
    // call.
    setenv("TMPDIR", directory.c_str(), 1);
    gchar *path = g_strdup_printf(XMMS_SOCKET_PATH_FORMAT, g_get_tmp_dir(), g_get_user_name(), 0);
    socketPath = path;
    g_free(path);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero too, hence >= and not >.
    if (socketPath.size() >= sizeof address.sun_path)
        abort();
    memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0)
        abort();
    // Registered after the global strings were constructed, so it runs before they are destroyed.
    atexit(removeDirectory);
    // The socket is already listening, so a connect made before the first accept simply waits in
    // the queue.
    std::thread(serve, listener).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    {
        std::lock_guard<std::mutex> lock(inputMutex);
        input.assign(reinterpret_cast<const char *>(data), size);
    }

    int a = 0, b = 0, c = 0;
    xmms_remote_get_volume(0, &a, &b);
    xmms_remote_get_info(0, &a, &b, &c);
    float preamp = 0;
    float *bands = nullptr;
    xmms_remote_get_eq(0, &preamp, &bands);
    // Reading all ten bands lets AddressSanitizer catch an array that is too small.
    if (bands) {
        volatile float sum = 0;
        for (int band = 0; band < 10; ++band)
            sum = sum + bands[band];
        g_free(bands);
    }
    xmms_remote_get_eq(0, nullptr, nullptr);
    touch(xmms_remote_get_skin(0));
    touch(xmms_remote_get_playlist_file(0, 1));
    touch(xmms_remote_get_playlist_title(0, 2));
    xmms_remote_get_playlist_time(0, 3);
    xmms_remote_get_playlist_pos(0);
    xmms_remote_get_playlist_length(0);
    xmms_remote_get_output_time(0);
    xmms_remote_get_balance(0);
    xmms_remote_is_playing(0);
    xmms_remote_is_paused(0);
    xmms_remote_is_repeat(0);
    xmms_remote_is_shuffle(0);
    xmms_remote_is_eq_active(0);
    xmms_remote_get_eq_preamp(0);
    xmms_remote_get_eq_band(0, 4);
    xmms_remote_get_main_volume(0);
    xmms_remote_set_main_volume(0, 80);
    xmms_remote_set_balance(0, -30);
    xmms_remote_is_running(0);
    return 0;
}
