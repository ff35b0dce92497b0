// A channel receiver against peers that connect and then hold on: idle crowds,
// tricklers, huge frames, floods, and a process out of descriptors. Each peer
// here is a raw connection that writes only what the test gives it.
#include "qcopchannel.h"
#include "runtimedir.h"
#include "testsupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Message = std::pair<QByteArray, QByteArray>;

// Two 32-bit lengths, message and data, before the bytes of both.
constexpr int FrameHeaderSize = 8;

QByteArray header(quint32 messageSize, quint32 dataSize)
{
    QByteArray bytes(FrameHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(messageSize, bytes.data());
    qToBigEndian<quint32>(dataSize, bytes.data() + 4);
    return bytes;
}

QByteArray frame(const QByteArray &message, const QByteArray &data = QByteArray())
{
    return header(quint32(message.size()), quint32(data.size())) + message + data;
}

// The socket of the only receiver of `channel`.
QByteArray socketOf(const QByteArray &channel)
{
    const QDir dir(tovelRuntimeDir());
    const QStringList names =
        dir.entryList({QString::fromLatin1(channel.toHex()) + QStringLiteral(".*")}, QDir::System);
    EXPECT_EQ(names.size(), 1);
    return QFile::encodeName(dir.filePath(names.value(0)));
}

// One connection to a receiver, made by hand and never accepted by this thread
// until the event loop runs.
class RawPeer
{
public:
    explicit RawPeer(const QByteArray &path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            return;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
        connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
        error = connected ? 0 : errno;
    }
    ~RawPeer()
    {
        if (fd >= 0)
            close(fd);
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool write(const QByteArray &bytes)
    {
        return send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The receiver never writes, so anything to read on our end is its close.
    bool dropped() const
    {
        pollfd ready{fd, POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }

    int fd = -1;
    bool connected = false;
    int error = 0;
};

using Peers = std::vector<std::unique_ptr<RawPeer>>;

int droppedCount(const Peers &peers)
{
    return int(
        std::count_if(peers.begin(), peers.end(), [](const auto &p) { return p->dropped(); }));
}

// Collects what one receiver gets.
struct Inbox
{
    explicit Inbox(const QByteArray &channel) : receiver(channel), path(socketOf(channel))
    {
        QObject::connect(&receiver, &QCopChannel::received,
                         [this](const QByteArray &message, const QByteArray &data) {
                             messages.emplace_back(message, data);
                         });
    }
    QCopChannel receiver;
    QByteArray path;
    std::vector<Message> messages;
};

// The idle clients of a full table give way to new ones, oldest first; a client
// with a whole frame waiting is never given up for a newcomer, so a burst of more
// senders than the table holds still arrives whole and in order.
TEST(ChannelLimits, FullTableDropsItsOldestIdleClientsButNoWaitingMessage)
{
    Inbox inbox("crowd");
    Peers idle;
    for (int i = 0; i < QCopChannel::MaxClients + 3; ++i) {
        idle.push_back(std::make_unique<RawPeer>(inbox.path));
        ASSERT_TRUE(idle.back()->connected);
    }
    settleEvents();
    for (int i = 0; i < int(idle.size()); ++i)
        EXPECT_EQ(idle[i]->dropped(), i < 3) << "idle client " << i;

    // Each send connects, writes its frame and closes before this thread accepts.
    std::vector<Message> sent;
    for (int i = 0; i < 2 * QCopChannel::MaxClients; ++i) {
        sent.emplace_back("next", QByteArray::number(i));
        ASSERT_TRUE(QCopChannel::send("crowd", sent.back().first, sent.back().second));
    }
    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() >= sent.size(); }));
    settleEvents();
    EXPECT_EQ(inbox.messages, sent);
    EXPECT_EQ(droppedCount(idle), int(idle.size()));
}

// A client that has completed no frame within the bound is dropped, also when it
// still trickles bytes; one that completes frames stays.
TEST(ChannelLimits, ClientsThatCompleteNoFrameAreDroppedAtTheDeadline)
{
    Inbox inbox("slow");
    RawPeer silent(inbox.path), trickle(inbox.path), steady(inbox.path);
    ASSERT_TRUE(silent.connected && trickle.connected && steady.connected);

    // A frame of 64 message bytes, one byte every 100 ms: whole only after 6.4 s.
    const QByteArray slowFrame = frame(QByteArray(64, 't'));
    qsizetype trickled = FrameHeaderSize;
    ASSERT_TRUE(trickle.write(slowFrame.left(trickled)));
    QTimer trickleTimer;
    trickleTimer.callOnTimeout([&] {
        if (trickled < slowFrame.size() && trickle.write(slowFrame.mid(trickled++, 1)))
            return;
        trickleTimer.stop();
    });
    trickleTimer.start(100);
    int ticks = 0;
    QTimer steadyTimer;
    steadyTimer.callOnTimeout([&] { steady.write(frame("tick", QByteArray::number(++ticks))); });
    steadyTimer.start(QCopChannel::ClientIdleMs / 8);

    ASSERT_TRUE(waitFor([&] { return silent.dropped() && trickle.dropped(); },
                        3 * QCopChannel::ClientIdleMs));
    EXPECT_LT(trickled, slowFrame.size());
    EXPECT_FALSE(steady.dropped());
    steadyTimer.stop();
    settleEvents();
    EXPECT_GE(ticks, 4);
    EXPECT_EQ(inbox.messages.size(), size_t(ticks));
}

// The highest descriptor number this process has open.
int highestOpenDescriptor()
{
    int highest = 2;
    if (DIR *listing = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(listing))
            highest = std::max(highest, atoi(entry->d_name));
        closedir(listing);
    }
    return highest;
}

// Lowers this process's descriptor limit to a little above what it uses, and puts
// the old limit back at the end of the scope.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t headroom)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(highestOpenDescriptor()) + 1 + headroom;
        ok = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    bool ok = false;

private:
    rlimit saved{};
};

// How often the event loop comes round while a clock ticks a few times; a
// receiver woken for nothing makes it come round without end.
int turnsOverClockTicks(int ticks)
{
    int turns = 0;
    const auto counter =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [&] { ++turns; });
    QEventLoop loop;
    QTimer clock;
    int ticked = 0;
    clock.callOnTimeout([&] {
        if (++ticked == ticks)
            loop.quit();
    });
    clock.start(20);
    loop.exec();
    QObject::disconnect(counter);
    return turns;
}

// Out of descriptors, the receiver cannot accept the connections that wait. It
// must neither spin on them nor lose them: once its idle clients are dropped, the
// sender that waited first is taken in.
TEST(ChannelLimits, OutOfDescriptorsTheReceiverWaitsInsteadOfSpinning)
{
    Inbox inbox("Tovel");
    Peers peers;
    std::unique_ptr<RawPeer> sender;
    {
        DescriptorLimit limit(24);
        ASSERT_TRUE(limit.ok);
        for (int i = 0; i < 8; ++i)
            peers.push_back(std::make_unique<RawPeer>(inbox.path));
        settleEvents();
        ASSERT_EQ(droppedCount(peers), 0);

        sender = std::make_unique<RawPeer>(inbox.path);
        ASSERT_TRUE(sender->connected);
        ASSERT_TRUE(sender->write(frame("show")));
        // Every descriptor left goes to a connection that waits behind the sender.
        for (;;) {
            auto peer = std::make_unique<RawPeer>(inbox.path);
            if (!peer->connected) {
                ASSERT_EQ(peer->error, EMFILE);
                break;
            }
            peers.push_back(std::move(peer));
        }
        ASSERT_GT(peers.size(), 8u);

        // Five clock ticks and a retry or two, not a loop that never sleeps.
        EXPECT_LT(turnsOverClockTicks(5), 50);
        EXPECT_TRUE(inbox.messages.empty());

        ASSERT_TRUE(
            waitFor([&] { return !inbox.messages.empty(); }, QCopChannel::ClientIdleMs + 5000));
        EXPECT_EQ(inbox.messages.front(), Message("show", ""));
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(peers[i]->dropped()) << "idle client " << i;
    }
}

// A header announcing more than a frame may hold loses its client at once,
// before any of the announced bytes is kept.
TEST(ChannelLimits, FrameAnnouncingMoreThanTheCapIsRefusedAtItsHeader)
{
    constexpr quint32 cap = QCopChannel::MaxFrameBytes;
    const struct
    {
        const char *what;
        quint32 messageSize, dataSize;
    } cases[] = {
        {"message over the cap", cap + 1, 0},
        {"data over the cap", 0, cap + 1},
        {"the two together over the cap", cap / 2 + 1, cap / 2},
        {"32 MiB", 16u << 20, (16u << 20) - 1},
        {"lengths that overflow 32 bits when added", 0xffffffffu, 2},
    };
    Inbox inbox("greedy");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(inbox.path);
        ASSERT_TRUE(peer.write(header(c.messageSize, c.dataSize) + QByteArray(100, 'x')));
        EXPECT_TRUE(waitFor([&] { return peer.dropped(); }, 1000));
    }
    EXPECT_TRUE(inbox.messages.empty());
}

TEST(ChannelLimits, FrameAtTheCapArrivesAndOneByteMoreIsNotSent)
{
    Inbox inbox("edge");
    const QByteArray fullData(QCopChannel::MaxFrameBytes - 4, 'd');
    EXPECT_FALSE(QCopChannel::send("edge", "next", fullData + 'd'));
    ASSERT_TRUE(QCopChannel::send("edge", "next", fullData));
    ASSERT_TRUE(waitFor([&] { return !inbox.messages.empty(); }));
    settleEvents();
    ASSERT_EQ(inbox.messages.size(), 1u);
    EXPECT_EQ(inbox.messages.front().first, "next");
    EXPECT_TRUE(inbox.messages.front().second == fullData);
}

// Clients each holding a largest frame but one byte are kept only while the bytes
// held across all clients stay within the total; a small message still gets in,
// and the clients kept can finish their frames.
TEST(ChannelLimits, BufferedBytesAcrossClientsAreCapped)
{
    Inbox inbox("hoard");
    const QByteArray largest = frame("m", QByteArray(QCopChannel::MaxFrameBytes - 1, 'd'));
    const QByteArray oneShort = largest.chopped(1);
    const int kept = QCopChannel::MaxBufferedBytes / int(oneShort.size());
    ASSERT_LT(kept + 2, QCopChannel::MaxClients);

    Peers hoarders;
    for (int i = 0; i < kept + 2; ++i) {
        hoarders.push_back(std::make_unique<RawPeer>(inbox.path));
        ASSERT_TRUE(hoarders.back()->write(oneShort));
    }
    ASSERT_TRUE(waitFor([&] { return droppedCount(hoarders) >= 2; }));
    settleEvents();
    EXPECT_EQ(droppedCount(hoarders), 2);

    ASSERT_TRUE(QCopChannel::send("hoard", "show"));
    ASSERT_TRUE(waitFor([&] { return !inbox.messages.empty(); }));
    EXPECT_EQ(inbox.messages.front(), Message("show", ""));

    for (const auto &hoarder : hoarders) {
        if (!hoarder->dropped()) {
            ASSERT_TRUE(hoarder->write(largest.right(1)));
        }
    }
    EXPECT_TRUE(waitFor([&] { return inbox.messages.size() == size_t(1 + kept); }));
}

// Frames queued on one client are delivered a batch per turn of the event loop,
// so a timer and a posted event started at the first delivery run while most of
// the frames still wait.
TEST(ChannelLimits, ManyQueuedFramesLetTimersRunBetweenBatches)
{
    Inbox inbox("flood");
    const int total = 50 * QCopChannel::FramesPerTurn;
    QByteArray bytes;
    std::vector<Message> sent;
    for (int i = 0; i < total; ++i) {
        sent.emplace_back("next", QByteArray::number(i));
        bytes += frame(sent.back().first, sent.back().second);
    }
    RawPeer peer(inbox.path);
    ASSERT_TRUE(peer.write(bytes));

    int deliveredAtTimer = -1, deliveredAtPosted = -1;
    QTimer zeroTimer;
    zeroTimer.setSingleShot(true);
    zeroTimer.callOnTimeout([&] { deliveredAtTimer = int(inbox.messages.size()); });
    QObject::connect(&inbox.receiver, &QCopChannel::received, [&] {
        if (inbox.messages.size() != 1)
            return;
        zeroTimer.start(0);
        QMetaObject::invokeMethod(
            &zeroTimer, [&] { deliveredAtPosted = int(inbox.messages.size()); },
            Qt::QueuedConnection);
    });

    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() == sent.size(); }));
    EXPECT_EQ(inbox.messages, sent);
    EXPECT_GT(deliveredAtTimer, 0);
    EXPECT_LT(deliveredAtTimer, total / 2);
    EXPECT_GT(deliveredAtPosted, 0);
    EXPECT_LT(deliveredAtPosted, total / 2);
}

} // namespace
