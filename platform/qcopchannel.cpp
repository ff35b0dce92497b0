#include "qcopchannel.h"

#include "localsocket.h"
#include "runtimedir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <poll.h>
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
// A client's buffer holds at most one largest frame: nothing more is read from it
// until the frame at its front has been delivered.
constexpr qsizetype ClientBufferBytes = FrameHeaderSize + QCopChannel::MaxFrameBytes;
// After accept() failed for want of descriptors or memory, how long the listening
// socket is left alone unless a client goes first.
constexpr int AcceptPauseMs = 100;

// The frame at the front of a client's buffer.
struct FrontFrame
{
    enum State { Partial, Whole, TooLarge } state = Partial;
    qsizetype messageSize = 0;
    qsizetype dataSize = 0;
    qsizetype size() const { return FrameHeaderSize + messageSize + dataSize; }
};

FrontFrame frontFrame(const QByteArray &buffer)
{
    FrontFrame front;
    if (buffer.size() < FrameHeaderSize)
        return front;
    const quint64 messageSize = qFromBigEndian<quint32>(buffer.constData());
    const quint64 dataSize = qFromBigEndian<quint32>(buffer.constData() + 4);
    if (messageSize + dataSize > quint64(QCopChannel::MaxFrameBytes)) {
        front.state = FrontFrame::TooLarge;
        return front;
    }
    front.messageSize = qsizetype(messageSize);
    front.dataSize = qsizetype(dataSize);
    if (buffer.size() >= front.size())
        front.state = FrontFrame::Whole;
    return front;
}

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
        quint64 id = 0;
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QByteArray buffer;
        QDeadlineTimer deadline; // renewed by every whole frame
        bool ended = false;      // the peer has closed its end, or the connection failed
        bool turnQueued = false;
    };
    using Clients = std::vector<std::unique_ptr<Client>>;
    using Messages = std::vector<std::pair<QByteArray, QByteArray>>;
    enum class ReadResult { Open, Ended, Refused };

    explicit Private(QCopChannel *owner) : q(owner) {}

    void acceptClients();
    bool connectionWaiting() const;
    bool dropMostIdleClient();
    void pauseAccepting();
    void resumeAccepting();
    void serve(quint64 id);
    Messages advance(Clients::iterator it, int frameLimit);
    ReadResult readInto(Client &client);
    void queueTurn(Client &client);
    void dropClient(Clients::iterator it);
    void dropIdleClients();
    void armIdleTimer();
    Clients::iterator find(quint64 id);

    QCopChannel *q;
    QByteArray channel;
    localsocket::ListeningSocket socket;
    QSocketNotifier *listener = nullptr;
    Clients clients;
    quint64 lastClientId = 0;
    qsizetype bufferedBytes = 0;
    QTimer idleTimer;
    QTimer acceptRetry;
    bool acceptFailing = false;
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
    d->idleTimer.setSingleShot(true);
    connect(&d->idleTimer, &QTimer::timeout, this, [this] { d->dropIdleClients(); });
    d->acceptRetry.setSingleShot(true);
    connect(&d->acceptRetry, &QTimer::timeout, this, [this] { d->resumeAccepting(); });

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
    d->bufferedBytes = 0;
    d->idleTimer.stop();
    d->acceptRetry.stop();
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
        if (clients.size() >= size_t(MaxClients)) {
            if (!connectionWaiting())
                break;
            // Every client has a frame to deliver: newcomers wait in the backlog
            // until one of them goes.
            if (!dropMostIdleClient()) {
                pauseAccepting();
                break;
            }
        }
        const int fd = accept4(socket.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory. The connection stays queued, and
                // the notifier would report it again at once, for ever: it is
                // switched off until a client goes or a short pause has passed.
                if (!acceptFailing)
                    qWarning("tovel: channel %s: cannot accept a connection: %s",
                             channel.constData(), std::strerror(errno));
                acceptFailing = true;
                pauseAccepting();
            }
            break;
        }
        acceptFailing = false;
        if (!localsocket::peerIsOwnUser(fd)) {
            qWarning("tovel: channel %s: dropped a connection from another user",
                     channel.constData());
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Private::Client>();
        client->id = ++lastClientId;
        client->fd = fd;
        client->deadline.setRemainingTime(ClientIdleMs);
        client->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, q);
        QObject::connect(client->notifier, &QSocketNotifier::activated, q,
                         [this, id = client->id] { serve(id); });
        clients.push_back(std::move(client));
        // A sender has usually written its frame by now. Reading it at once tells
        // a client with a message waiting from an idle one, should the table fill.
        advance(std::prev(clients.end()), 0);
    }
    armIdleTimer();
}

bool QCopChannel::Private::connectionWaiting() const
{
    pollfd waiting{socket.fd, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
}

// Of the clients with no whole frame waiting, the one nearest its deadline goes.
bool QCopChannel::Private::dropMostIdleClient()
{
    auto idlest = clients.end();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (frontFrame((*it)->buffer).state == FrontFrame::Whole)
            continue;
        if (idlest == clients.end() || (*it)->deadline < (*idlest)->deadline)
            idlest = it;
    }
    if (idlest == clients.end())
        return false;
    dropClient(idlest);
    return true;
}

void QCopChannel::Private::pauseAccepting()
{
    listener->setEnabled(false);
    acceptRetry.start(AcceptPauseMs);
}

void QCopChannel::Private::resumeAccepting()
{
    acceptRetry.stop();
    if (listener && !listener->isEnabled())
        listener->setEnabled(true);
}

QCopChannel::Private::Clients::iterator QCopChannel::Private::find(quint64 id)
{
    return std::find_if(clients.begin(), clients.end(),
                        [id](const auto &client) { return client->id == id; });
}

// One turn of a client: its notifier reported bytes, or its last turn left whole
// frames behind.
void QCopChannel::Private::serve(quint64 id)
{
    const auto it = find(id);
    if (it == clients.end())
        return;
    (*it)->turnQueued = false;
    const Messages messages = advance(it, FramesPerTurn);

    // A handler may delete this channel; nothing of it is touched afterwards.
    QPointer<QCopChannel> self(q);
    for (const auto &[message, data] : messages) {
        emit self->received(message, data);
        if (!self)
            return;
    }
}

// Reads what the client has sent and takes at most `frameLimit` whole frames off
// its buffer. Then the client is dropped (a frame over the cap, or its end with no
// whole frame left: a frame cut short by the end is lost), or its next turn is
// queued (a whole frame waits), or it waits for more bytes.
QCopChannel::Private::Messages QCopChannel::Private::advance(Clients::iterator it, int frameLimit)
{
    Client &client = **it;
    Messages messages;
    if (!client.ended) {
        const ReadResult read = readInto(client);
        if (read == ReadResult::Refused) {
            dropClient(it);
            return messages;
        }
        client.ended = read == ReadResult::Ended;
    }

    FrontFrame front = frontFrame(client.buffer);
    while (front.state == FrontFrame::Whole && int(messages.size()) < frameLimit) {
        messages.emplace_back(
            client.buffer.mid(FrameHeaderSize, front.messageSize),
            client.buffer.mid(FrameHeaderSize + front.messageSize, front.dataSize));
        client.buffer.remove(0, front.size());
        bufferedBytes -= front.size();
        front = frontFrame(client.buffer);
    }
    if (!messages.empty() || front.state == FrontFrame::Whole)
        client.deadline.setRemainingTime(ClientIdleMs);

    if (front.state == FrontFrame::Whole) {
        client.notifier->setEnabled(false);
        queueTurn(client);
    } else if (front.state == FrontFrame::TooLarge || client.ended) {
        dropClient(it);
    } else {
        client.notifier->setEnabled(true);
    }
    return messages;
}

// Reads until the peer has nothing more or the buffer holds a largest frame.
// Refused: the frame at the front announces more than a frame may hold, or the
// bytes would take the channel beyond MaxBufferedBytes.
QCopChannel::Private::ReadResult QCopChannel::Private::readInto(Client &client)
{
    char chunk[4096];
    while (client.buffer.size() < ClientBufferBytes) {
        const qsizetype room =
            std::min<qsizetype>(sizeof(chunk), ClientBufferBytes - client.buffer.size());
        size_t got = 0;
        switch (localsocket::readSome(client.fd, chunk, size_t(room), &got, localsocket::NoWait)) {
        case localsocket::Transfer::TimedOut:
            return ReadResult::Open; // nothing more for now
        case localsocket::Transfer::Ended:
            return ReadResult::Ended;
        case localsocket::Transfer::Complete:
            break;
        }
        if (bufferedBytes + qsizetype(got) > MaxBufferedBytes)
            return ReadResult::Refused;
        client.buffer.append(chunk, qsizetype(got));
        bufferedBytes += qsizetype(got);
        if (frontFrame(client.buffer).state == FrontFrame::TooLarge)
            return ReadResult::Refused;
    }
    return ReadResult::Open;
}

// Through the event queue, so that whatever else is due runs first.
void QCopChannel::Private::queueTurn(Client &client)
{
    if (client.turnQueued)
        return;
    client.turnQueued = true;
    QMetaObject::invokeMethod(
        q, [this, id = client.id] { serve(id); }, Qt::QueuedConnection);
}

void QCopChannel::Private::dropClient(Clients::iterator it)
{
    Client &client = **it;
    // The notifier may be inside its own signal here, so it goes later, switched off.
    client.notifier->setEnabled(false);
    client.notifier->deleteLater();
    ::close(client.fd);
    bufferedBytes -= client.buffer.size();
    clients.erase(it);
    // A descriptor and a place in the table are free again.
    resumeAccepting();
}

// Bytes that came while the event loop was busy elsewhere are read first: a
// client is idle only if they complete no frame either.
void QCopChannel::Private::dropIdleClients()
{
    std::vector<quint64> expired;
    for (const auto &client : clients)
        if (client->deadline.hasExpired())
            expired.push_back(client->id);
    for (const quint64 id : expired) {
        if (auto it = find(id); it != clients.end())
            advance(it, 0);
        if (auto it = find(id); it != clients.end() && (*it)->deadline.hasExpired())
            dropClient(it);
    }
    armIdleTimer();
}

void QCopChannel::Private::armIdleTimer()
{
    const auto earliest =
        std::min_element(clients.begin(), clients.end(),
                         [](const auto &a, const auto &b) { return a->deadline < b->deadline; });
    if (earliest == clients.end())
        idleTimer.stop();
    else
        idleTimer.start(int(std::max<qint64>(0, (*earliest)->deadline.remainingTime())));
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
    if (message.size() + data.size() > MaxFrameBytes)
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
