#include "qcopchannel.h"

#include "localsocket.h"
#include "runtimedir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Each receiver listens on a socket of its own in the runtime directory, named
// <channel key>.<pid>.<serial>; a sender connects to every socket of the channel
// and writes one frame: message length, data length (32 bits each, big-endian),
// then the message and the data bytes.

namespace {

constexpr int FrameHeaderSize = 8;
// How long a connect or the writing of one frame may wait on a receiver.
constexpr std::chrono::milliseconds ReceiverWait(2000);
// Far beyond any message the program exchanges; a peer announcing more is cut off
// rather than given the memory.
constexpr quint32 MaxFramePart = 16 * 1024 * 1024;

// Socket names must fit the short address field, so a long channel name is
// represented by its hash. Both forms are free of '.', so one channel's key is
// never the prefix of another's.
QByteArray channelKey(const QByteArray &channel)
{
    if (channel.size() <= 20)
        return channel.toHex();
    return "h" + QCryptographicHash::hash(channel, QCryptographicHash::Sha1).toHex();
}

QByteArray frame(const QByteArray &message, const QByteArray &data)
{
    QByteArray bytes(FrameHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(message.size()), bytes.data());
    qToBigEndian<quint32>(quint32(data.size()), bytes.data() + 4);
    return bytes + message + data;
}

// The process named in a socket's file name no longer exists. Asked besides the
// socket's own state, so that a receiver's socket goes only once its process has.
bool ownerIsGone(const QByteArray &fileName)
{
    const QList<QByteArray> parts = fileName.split('.');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const pid_t pid = pid_t(parts.at(1).toLong(&ok));
    return ok && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// The names in the runtime directory that start with `prefix`.
std::vector<QByteArray> entriesOf(const QByteArray &dirPath, const QByteArray &prefix)
{
    std::vector<QByteArray> names;
    if (DIR *listing = opendir(dirPath.constData())) {
        while (dirent *entry = readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith(prefix))
                names.push_back(name);
        }
        closedir(listing);
    }
    return names;
}

// Removes, for every channel, the sockets that receivers left behind when their
// process ended without closing them (a crash, a kill). Only a stale socket of our
// own (one that no socket holds) whose process is gone goes; nothing else is touched.
void sweepDeadSockets(const QByteArray &dirPath)
{
    for (const QByteArray &name : entriesOf(dirPath, QByteArray())) {
        if (!ownerIsGone(name))
            continue;
        const std::string path = (dirPath + '/' + name).toStdString();
        if (localsocket::isStaleSocket(path))
            unlink(path.c_str());
    }
}

// The sockets of the channel's live receivers, connected. Stale sockets left by
// crashed processes are removed on the way.
template <typename Visit> void forEachReceiver(const QByteArray &channel, Visit visit)
{
    const QString dir = tovelRuntimeDir();
    if (dir.isEmpty())
        return;
    const QByteArray dirPath = QFile::encodeName(dir);

    for (const QByteArray &name : entriesOf(dirPath, channelKey(channel) + '.')) {
        const std::string path = (dirPath + '/' + name).toStdString();
        if (!localsocket::isOwnSocketFile(path))
            continue;
        const int fd = localsocket::connectTo(path, localsocket::Clock::now() + ReceiverWait);
        if (fd < 0) {
            if (ownerIsGone(name) && localsocket::isStaleSocket(path))
                unlink(path.c_str());
            continue;
        }
        if (localsocket::peerIsOwnUser(fd)) {
            const bool more = visit(fd);
            close(fd);
            if (!more)
                return;
        } else {
            close(fd);
        }
    }
}

} // namespace

class QCopChannel::Private
{
public:
    struct Client
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QByteArray buffer;
    };

    explicit Private(QCopChannel *owner) : q(owner) {}

    void acceptClients();
    void readClient(int fd);

    QCopChannel *q;
    QByteArray channel;
    localsocket::ListeningSocket socket;
    QSocketNotifier *listener = nullptr;
    std::vector<std::unique_ptr<Client>> clients;
};

QCopChannel::QCopChannel(const QByteArray &channel, QObject *parent, const char *name)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    d->channel = channel;

    const QString dir = tovelRuntimeDir();
    if (dir.isEmpty()) {
        qWarning("tovel: channel %s cannot receive: no runtime directory", channel.constData());
        return;
    }
    const QByteArray dirPath = QFile::encodeName(dir);
    sweepDeadSockets(dirPath);
    static quint64 serial = 0;
    const QByteArray path = dirPath + '/' + channelKey(channel) + '.' +
                            QByteArray::number(getpid()) + '.' + QByteArray::number(++serial);

    std::string error;
    if (!localsocket::listenAt(path.toStdString(), &d->socket, &error)) {
        qWarning("tovel: channel %s cannot receive: %s", channel.constData(), error.c_str());
        return;
    }

    d->listener = new QSocketNotifier(d->socket.fd, QSocketNotifier::Read, this);
    connect(d->listener, &QSocketNotifier::activated, this, [this] { d->acceptClients(); });

    // The program's window and application object may live until the process
    // ends, so their destructors never run: quitting is when the socket goes.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QCopChannel::close);
}

QCopChannel::~QCopChannel()
{
    close();
}

void QCopChannel::close()
{
    // Notifiers go before their descriptors are closed.
    for (const auto &client : d->clients) {
        delete client->notifier;
        ::close(client->fd);
    }
    d->clients.clear();
    if (d->socket.fd < 0)
        return;
    delete d->listener;
    d->listener = nullptr;
    // Removes this socket's file and nothing that might have replaced it.
    localsocket::closeListening(&d->socket);
}

QByteArray QCopChannel::channel() const
{
    return d->channel;
}

void QCopChannel::Private::acceptClients()
{
    for (;;) {
        const int fd = accept4(socket.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: none left; anything else: try again on the next wake-up
        }
        if (!localsocket::peerIsOwnUser(fd)) {
            qWarning("tovel: channel %s: dropped a connection from another user",
                     channel.constData());
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Private::Client>();
        client->fd = fd;
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
        QObject::connect(client->notifier, &QSocketNotifier::activated, q,
                         [this, fd] { readClient(fd); });
        clients.push_back(std::move(client));
    }
}

void QCopChannel::Private::readClient(int fd)
{
    auto it = std::find_if(clients.begin(), clients.end(),
                           [fd](const auto &client) { return client->fd == fd; });
    if (it == clients.end())
        return;
    Private::Client &client = **it;

    bool finished = false;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got > 0) {
            client.buffer.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        finished = got == 0 || errno != EAGAIN;
        break;
    }

    std::vector<std::pair<QByteArray, QByteArray>> messages;
    while (client.buffer.size() >= FrameHeaderSize) {
        const quint32 messageSize = qFromBigEndian<quint32>(client.buffer.constData());
        const quint32 dataSize = qFromBigEndian<quint32>(client.buffer.constData() + 4);
        if (messageSize > MaxFramePart || dataSize > MaxFramePart) {
            finished = true;
            break;
        }
        const qsizetype total = FrameHeaderSize + qsizetype(messageSize) + qsizetype(dataSize);
        if (client.buffer.size() < total)
            break;
        messages.emplace_back(client.buffer.mid(FrameHeaderSize, messageSize),
                              client.buffer.mid(FrameHeaderSize + messageSize, dataSize));
        client.buffer.remove(0, total);
    }

    if (finished) {
        // A frame cut short by the end of the stream is dropped. The notifier is
        // inside its own signal here, so it goes later, switched off.
        client.notifier->setEnabled(false);
        client.notifier->deleteLater();
        ::close(fd);
        clients.erase(it);
    }

    // A handler may delete this channel; nothing of it is touched afterwards.
    QPointer<QCopChannel> self(q);
    for (const auto &[message, data] : messages) {
        emit self->received(message, data);
        if (!self)
            return;
    }
}

bool QCopChannel::isRegistered(const QByteArray &channel)
{
    bool found = false;
    forEachReceiver(channel, [&found](int) {
        found = true;
        return false;
    });
    return found;
}

bool QCopChannel::send(const QByteArray &channel, const QByteArray &message)
{
    return send(channel, message, QByteArray());
}

bool QCopChannel::send(const QByteArray &channel, const QByteArray &message, const QByteArray &data)
{
    if (quint32(message.size()) > MaxFramePart || quint32(data.size()) > MaxFramePart)
        return false;
    const QByteArray bytes = frame(message, data);
    int delivered = 0;
    forEachReceiver(channel, [&](int fd) {
        // A receiver that does not read is given up after the bounded wait.
        if (localsocket::writeFully(fd, bytes.constData(), size_t(bytes.size()),
                                    localsocket::Clock::now() + ReceiverWait) ==
            localsocket::Transfer::Complete)
            ++delivered;
        return true;
    });
    return delivered > 0;
}
