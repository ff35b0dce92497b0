// Message channels between receivers in this process and in other processes.
#include "qcopchannel.h"
#include "runtimedir.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <grp.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Message = std::pair<QByteArray, QByteArray>;

// Collects what one receiver gets.
struct Inbox
{
    explicit Inbox(const QByteArray &channel) : receiver(channel)
    {
        QObject::connect(&receiver, &QCopChannel::received,
                         [this](const QByteArray &message, const QByteArray &data) {
                             messages.emplace_back(message, data);
                         });
    }
    QCopChannel receiver;
    std::vector<Message> messages;
};

// A receiver in a child process (this test binary started with --receive).
class ChildReceiver
{
public:
    explicit ChildReceiver(const QByteArray &channel)
    {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--receive"), QString::fromLatin1(channel)});
        process.start();
        ready = process.waitForStarted() && nextLine() == "ready";
    }
    ~ChildReceiver()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QByteArray nextLine()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(5000))
                return QByteArray();
        return process.readLine().trimmed();
    }
    QProcess process;
    bool ready = false;
};

QByteArray expectedLine(const QByteArray &message, const QByteArray &data)
{
    return message + ' ' + QByteArray::number(data.size()) + ' ' +
           QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

QStringList socketsOf(const QByteArray &channel)
{
    return QDir(tovelRuntimeDir())
        .entryList({QString::fromLatin1(channel.toHex()) + QStringLiteral(".*")}, QDir::System);
}

TEST(Channel, MessageReachesEveryReceiverOfItsChannelAndNoOther)
{
    Inbox first("alpha"), second("alpha"), other("beta");
    ChildReceiver child("alpha");
    ASSERT_TRUE(child.ready);

    ASSERT_TRUE(QCopChannel::send("alpha", "next", "data"));
    EXPECT_EQ(child.nextLine(), expectedLine("next", "data"));
    ASSERT_TRUE(waitFor([&] { return !first.messages.empty() && !second.messages.empty(); }));
    settleEvents();
    EXPECT_EQ(first.messages, (std::vector<Message>{{"next", "data"}}));
    EXPECT_EQ(second.messages, (std::vector<Message>{{"next", "data"}}));
    EXPECT_TRUE(other.messages.empty());
}

TEST(Channel, LargeDataWithZeroBytesArrivesWhole)
{
    ChildReceiver child("bulk");
    ASSERT_TRUE(child.ready);
    // Far more than one socket buffer: the frame arrives in many reads.
    QByteArray data("x\0y", 3);
    data += QByteArray(600 * 1024, 'd');
    ASSERT_TRUE(QCopChannel::send("bulk", "play/pause", data));
    EXPECT_EQ(child.nextLine(), expectedLine("play/pause", data));
}

TEST(Channel, SendToSelfAndDeliveryInOrder)
{
    Inbox inbox("Tovel");
    EXPECT_TRUE(QCopChannel::send("Tovel", "show"));
    EXPECT_TRUE(QCopChannel::send("Tovel", "volup", "1"));
    EXPECT_TRUE(QCopChannel::send("Tovel", ""));
    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() == 3; }));
    EXPECT_EQ(inbox.messages, (std::vector<Message>{{"show", ""}, {"volup", "1"}, {"", ""}}));
    EXPECT_EQ(inbox.receiver.channel(), "Tovel");
}

TEST(Channel, NobodyReceivesOnAnUnknownChannel)
{
    Inbox inbox("/hardkey/bc");
    EXPECT_FALSE(QCopChannel::isRegistered("/hardkey"));
    EXPECT_FALSE(QCopChannel::send("/hardkey", "show"));
    settleEvents();
    EXPECT_TRUE(inbox.messages.empty());
}

TEST(Channel, LongChannelNamesWork)
{
    const QByteArray name(200, 'n');
    Inbox inbox(name);
    EXPECT_TRUE(QCopChannel::isRegistered(name));
    EXPECT_FALSE(QCopChannel::isRegistered(QByteArray(199, 'n')));
    ASSERT_TRUE(QCopChannel::send(name, "show"));
    EXPECT_TRUE(waitFor([&] { return inbox.messages.size() == 1; }));
}

TEST(Channel, NotRegisteredOnceTheOnlyReceiverIsDestroyed)
{
    auto receiver = std::make_unique<QCopChannel>("gone");
    EXPECT_TRUE(QCopChannel::isRegistered("gone"));
    receiver.reset();
    EXPECT_FALSE(QCopChannel::isRegistered("gone"));
    EXPECT_FALSE(QCopChannel::send("gone", "show"));
    EXPECT_TRUE(socketsOf("gone").isEmpty());
}

TEST(Channel, SocketOfAKilledProcessDoesNotCountAndIsCleanedUp)
{
    ChildReceiver child("crash");
    ASSERT_TRUE(child.ready);
    EXPECT_TRUE(QCopChannel::isRegistered("crash"));
    child.process.kill(); // SIGKILL: no destructor removes the socket
    ASSERT_TRUE(child.process.waitForFinished());
    ASSERT_EQ(socketsOf("crash").size(), 1);

    EXPECT_FALSE(QCopChannel::isRegistered("crash"));
    EXPECT_FALSE(QCopChannel::send("crash", "show"));
    EXPECT_TRUE(socketsOf("crash").isEmpty());

    Inbox inbox("crash");
    EXPECT_TRUE(QCopChannel::send("crash", "show"));
}

TEST(Channel, ReceiverThatDoesNotReadIsGivenUp)
{
    Inbox inbox("stuck");
    // This thread is inside send() and cannot read: more than the socket buffer
    // holds can never be taken, and send must come back rather than wait forever.
    EXPECT_FALSE(QCopChannel::send("stuck", "big", QByteArray(4 * 1024 * 1024, 'b')));
    // The cut frame is dropped; the receiver still works.
    ASSERT_TRUE(QCopChannel::send("stuck", "small"));
    ASSERT_TRUE(waitFor([&] { return !inbox.messages.empty(); }));
    settleEvents();
    EXPECT_EQ(inbox.messages, (std::vector<Message>{{"small", ""}}));
}

TEST(Channel, ReceiverMayDeleteItselfInItsHandler)
{
    auto *receiver = new QCopChannel("self");
    int calls = 0;
    QObject::connect(receiver, &QCopChannel::received, [&](const QByteArray &, const QByteArray &) {
        ++calls;
        delete receiver;
    });
    ASSERT_TRUE(QCopChannel::send("self", "one"));
    ASSERT_TRUE(QCopChannel::send("self", "two"));
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    settleEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QCopChannel::isRegistered("self"));
}

// A frame written by hand on a raw connection to `path`; true when it was written.
bool writeRawFrame(const QByteArray &path, const QByteArray &message)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return false;
    QByteArray bytes(8, '\0');
    bytes[3] = char(message.size());
    bytes += message;
    const bool written = write(fd, bytes.constData(), bytes.size()) == bytes.size();
    close(fd);
    return written;
}

TEST(Channel, MessageFromAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";

    Inbox inbox("guarded");
    const QStringList sockets = socketsOf("guarded");
    ASSERT_EQ(sockets.size(), 1);
    const QString runDir = tovelRuntimeDir();
    const QByteArray socketPath = QFile::encodeName(runDir + '/' + sockets.first());

    // Open the way to the socket for user 65534, so that only the peer check
    // stands between that user and the receiver.
    const QByteArray base = QFile::encodeName(testBaseDir());
    const QByteArray run = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tovelDir = QFile::encodeName(runDir);
    for (const QByteArray &dir : {base, run, tovelDir})
        chmod(dir.constData(), 0711);
    chmod(socketPath.constData(), 0666);

    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(writeRawFrame(socketPath, "foreign") ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    for (const QByteArray &dir : {base, run, tovelDir})
        chmod(dir.constData(), 0700);
    chmod(socketPath.constData(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not reach the socket";

    ASSERT_TRUE(QCopChannel::send("guarded", "own"));
    ASSERT_TRUE(waitFor([&] { return !inbox.messages.empty(); }));
    settleEvents();
    EXPECT_EQ(inbox.messages, (std::vector<Message>{{"own", ""}}));
}

} // namespace
