// libFuzzer target: the input is what one sender writes to a channel's receiver,
// through the receiver's real socket and read path. Whatever the bytes, the
// receiver must deliver exactly the whole frames at their start, in order, and
// then let the connection go.
#include "qcopchannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QtEndian>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<QByteArray, QByteArray>;

QCoreApplication *application;
QCopChannel *receiver;
std::vector<Message> received;
QByteArray socketPath;

// A frame is the message length and the data length (32 bits each, big-endian),
// then the message and the data. Every whole frame up to the first incomplete one
// is delivered (the receiver's size limit lies far beyond any input here).
std::vector<Message> wholeFrames(const QByteArray &bytes)
{
    std::vector<Message> frames;
    qsizetype at = 0;
    while (bytes.size() - at >= 8) {
        const quint64 messageSize = qFromBigEndian<quint32>(bytes.constData() + at);
        const quint64 dataSize = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        if (quint64(bytes.size() - at - 8) < messageSize + dataSize)
            break;
        frames.emplace_back(bytes.mid(at + 8, qsizetype(messageSize)),
                            bytes.mid(at + 8 + qsizetype(messageSize), qsizetype(dataSize)));
        at += 8 + qsizetype(messageSize + dataSize);
    }
    return frames;
}

int connectToReceiver()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()) + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        std::abort();
    return fd;
}

void removeDirectory(const QString &runtimeBase)
{
    delete receiver;
    receiver = nullptr;
    QDir(runtimeBase).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "platform_frame_fuzzer";
    static char *argv[] = {name, nullptr};
    application = new QCoreApplication(argc, argv);

    const QByteArray base = qgetenv("TMPDIR");
    QByteArray runtimeBase = (base.isEmpty() ? QByteArray("/tmp") : base) + "/tovel-fuzz-XXXXXX";
    if (!mkdtemp(runtimeBase.data()))
        std::abort();
    qputenv("XDG_RUNTIME_DIR", runtimeBase);
    static const QString runtimeFolder = QFile::decodeName(runtimeBase);
    std::atexit([] { removeDirectory(runtimeFolder); });

    receiver = new QCopChannel("Fuzz");
    QObject::connect(receiver, &QCopChannel::received,
                     [](const QByteArray &message, const QByteArray &data) {
                         received.emplace_back(message, data);
                     });
    const QDir sockets(runtimeFolder + QStringLiteral("/tovel"));
    const QStringList names = sockets.entryList(QDir::System | QDir::NoDotAndDotDot);
    if (names.size() != 1)
        std::abort();
    socketPath = QFile::encodeName(sockets.filePath(names.first()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    received.clear();

    // The receiver reads on the event loop; the sender's end is watched on the
    // same loop, so that waiting always ends in some event.
    const int fd = connectToReceiver();
    qsizetype sent = 0;
    bool finished = false;
    QSocketNotifier writable(fd, QSocketNotifier::Write);
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    auto sendMore = [&] {
        while (sent < input.size()) {
            const ssize_t put =
                send(fd, input.constData() + sent, size_t(input.size() - sent), MSG_NOSIGNAL);
            if (put > 0) {
                sent += put;
                continue;
            }
            if (put < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            break; // the receiver cut the connection
        }
        sent = input.size();
        shutdown(fd, SHUT_WR);
        writable.setEnabled(false);
    };
    QObject::connect(&writable, &QSocketNotifier::activated, sendMore);
    // The receiver sends nothing: readable means it has closed its end.
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char byte;
        const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
        if (got > 0) {
            std::fprintf(stderr, "the receiver wrote to its sender\n");
            std::abort();
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            finished = true;
            readable.setEnabled(false);
        }
    });
    sendMore();
    while (!finished)
        application->processEvents(QEventLoop::WaitForMoreEvents);
    writable.setEnabled(false);
    close(fd);
    // The receiver leaves its finished connection's notifier for later deletion,
    // which outside an exec() loop only comes when asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (received != wholeFrames(input)) {
        std::fprintf(stderr, "delivered %zu messages, not the %zu whole frames sent\n",
                     received.size(), wholeFrames(input).size());
        std::abort();
    }
    return 0;
}
