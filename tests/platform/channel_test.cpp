// Message channels between receivers in this process and in other processes.
#include "localsocket.h"
#include "qcopchannel.h"
#include "runtimedir.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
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
    // The handler captures `this`, so an Inbox has to stay where it was made.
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
        // The child runs this same binary, so both sides share one build of the channel code.
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments({QStringLiteral("--receive"), QString::fromLatin1(channel)});
        process.start();
        // The child's first line is awaited here, so that a test does not send before the child
        // listens. Later lines are read with nextLine(), one for each message.
        ready = process.waitForStarted() && nextLine() == "ready";
    }
    // A child still running is killed and reaped, also when a failed ASSERT leaves the test early.
    ~ChildReceiver()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Gives an empty array when nothing arrives for five seconds, so a silent child fails the
    // comparison instead of hanging the test. The line break is trimmed off.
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

// Builds the line the child has to print: message, size of the data, SHA-1 in hex. For "next" with
// "data" it starts with "next 4 ". The hash lets large data, or data with zero bytes, be compared
// as one short line of text.
QByteArray expectedLine(const QByteArray &message, const QByteArray &data)
{
    return message + ' ' + QByteArray::number(data.size()) + ' ' +
           QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

// Socket files are named by the channel in hex, since names such as "/hardkey/bc" contain slashes;
// "gone" gives "676f6e65.*". The dot in the pattern keeps out channels that merely begin with the
// same letters. QDir::System is needed because sockets are not regular files.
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
    // The child is asked first: its line comes through a pipe and needs no event handling for the
    // two receivers in this process.
    EXPECT_EQ(child.nextLine(), expectedLine("next", "data"));
    ASSERT_TRUE(waitFor([&] { return !first.messages.empty() && !second.messages.empty(); }));
    // Gives a second copy, or a message to the wrong channel, the chance to show up before the
    // exact comparisons.
    settleEvents();
    EXPECT_EQ(first.messages, (std::vector<Message>{{"next", "data"}}));
    EXPECT_EQ(second.messages, (std::vector<Message>{{"next", "data"}}));
    EXPECT_TRUE(other.messages.empty());
}

TEST(Channel, LargestFrameWithZeroBytesArrivesWhole)
{
    ChildReceiver child("bulk");
    ASSERT_TRUE(child.ready);
    // The largest frame a receiver takes arrives in many reads.
    QByteArray data("x\0y", 3);
    // The 10 is the length of "play/pause". With the three bytes already there, the data comes to
    // MaxFrameBytes - 10, so message and data together are exactly MaxFrameBytes.
    data += QByteArray(QCopChannel::MaxFrameBytes - data.size() - 10, 'd');
    ASSERT_TRUE(QCopChannel::send("bulk", "play/pause", data));
    EXPECT_EQ(child.nextLine(), expectedLine("play/pause", data));
}

TEST(Channel, SendToSelfAndDeliveryInOrder)
{
    Inbox inbox("Tovel");
    // The receiver lives in this same thread, so send has to return before the message is handled;
    // it reaches the inbox only once waitFor runs the events.
    EXPECT_TRUE(QCopChannel::send("Tovel", "show"));
    EXPECT_TRUE(QCopChannel::send("Tovel", "volup", "1"));
    // An empty message is a message too, and has to arrive as a pair of empty arrays.
    EXPECT_TRUE(QCopChannel::send("Tovel", ""));
    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() == 3; }));
    EXPECT_EQ(inbox.messages, (std::vector<Message>{{"show", ""}, {"volup", "1"}, {"", ""}}));
    EXPECT_EQ(inbox.receiver.channel(), "Tovel");
}

TEST(Channel, NobodyReceivesOnAnUnknownChannel)
{
    Inbox inbox("/hardkey/bc");
    // "/hardkey" is the beginning of a channel that does exist; only the full name may match.
    EXPECT_FALSE(QCopChannel::isRegistered("/hardkey"));
    EXPECT_FALSE(QCopChannel::send("/hardkey", "show"));
    settleEvents();
    EXPECT_TRUE(inbox.messages.empty());
}

TEST(Channel, LongChannelNamesWork)
{
    // In hex this name would take 400 characters, far more than a socket path can hold, so it
    // cannot appear in the file name that way. The name one letter shorter checks that the two are
    // still told apart.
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
    // The file outlives the process, so a file alone does not prove that there is a receiver.
    ASSERT_EQ(socketsOf("crash").size(), 1);

    EXPECT_FALSE(QCopChannel::isRegistered("crash"));
    EXPECT_FALSE(QCopChannel::send("crash", "show"));
    // Asking and sending have cleared the dead file away, without a new receiver being opened.
    EXPECT_TRUE(socketsOf("crash").isEmpty());

    // The name is usable again after the crash.
    Inbox inbox("crash");
    EXPECT_TRUE(QCopChannel::send("crash", "show"));
}

TEST(Channel, ClosedReceiverRemovesItsSocketAndGetsNothingMore)
{
    Inbox closed("closing");
    ASSERT_EQ(socketsOf("closing").size(), 1);
    closed.receiver.close();
    EXPECT_TRUE(socketsOf("closing").isEmpty());
    EXPECT_FALSE(QCopChannel::send("closing", "show"));

    Inbox open("closing");
    // At this moment the only socket of the channel belongs to `open`, so a second removal by
    // channel name would cut off the wrong receiver.
    closed.receiver.close(); // again: must not touch the new receiver's socket
    ASSERT_TRUE(QCopChannel::send("closing", "show"));
    ASSERT_TRUE(waitFor([&] { return !open.messages.empty(); }));
    settleEvents();
    EXPECT_TRUE(closed.messages.empty());
}

// The program's window, which owns its channels, is never destroyed: quitting the
// event loop (the quit key, SIGINT, SIGTERM) must be enough to remove the sockets.
TEST(Channel, ReceiverClosesWhenTheApplicationQuits)
{
    Inbox inbox("quitting");
    ASSERT_EQ(socketsOf("quitting").size(), 1);
    // Queued rather than called directly, because quit() has no effect before exec() is running.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // The inbox is still alive here, so it was the end of the event loop and not a destructor that
    // removed the socket.
    EXPECT_TRUE(socketsOf("quitting").isEmpty());
    EXPECT_FALSE(QCopChannel::isRegistered("quitting"));
}

// A pid that no process has any more.
pid_t finishedProcess()
{
    // The child leaves through _exit, which skips the exit handlers and output buffers it
    // inherited from the test process.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Reaping matters: until then the finished child still occupies its pid, and a check for that
    // process would find it.
    waitpid(pid, nullptr, 0);
    return pid;
}

// Listens at `path` and returns the descriptor; closing it leaves a dead socket.
int listenAt(const QString &path)
{
    // Only the descriptor leaves this function, so a plain close later drops the listener but not
    // the file.
    localsocket::ListeningSocket socket;
    std::string error;
    EXPECT_TRUE(localsocket::listenAt(QFile::encodeName(path).toStdString(), &socket, &error))
        << error;
    return socket.fd;
}

TEST(Channel, OpeningAChannelSweepsDeadSocketsOfEveryChannelAndNothingElse)
{
    // A receiver of the hard-key channel that was killed, as after a crash.
    ChildReceiver crashed("/hardkey/bc");
    ASSERT_TRUE(crashed.ready);
    crashed.process.kill();
    ASSERT_TRUE(crashed.process.waitForFinished());
    ASSERT_EQ(socketsOf("/hardkey/bc").size(), 1);

    const QString dir = tovelRuntimeDir() + '/';
    // File names here are the channel in hex, a pid and a number, joined by dots. Using a finished
    // pid makes the files below look abandoned by name, so each one that stays must do so for
    // another reason.
    const QString dead = QString::number(finishedProcess());
    const QString hardkey = QString::fromLatin1(QByteArray("/hardkey/bc").toHex());
    const QString other = QString::fromLatin1(QByteArray("other").toHex());

    // Dead sockets of our own, named for processes that are gone: swept.
    ::close(listenAt(dir + other + '.' + dead + ".1"));

    // Everything else stays.
    QStringList kept;
    const QString file = hardkey + '.' + dead + ".2";
    // Right name, but a regular file and not a socket.
    QFile plain(dir + file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QString folder = hardkey + '.' + dead + ".3";
    ASSERT_TRUE(QDir().mkdir(dir + folder));
    const QString elsewhere = testBaseDir() + "/dead-socket";
    ::close(listenAt(elsewhere));
    const QString link = hardkey + '.' + dead + ".4";
    // The link's target is a dead socket outside the runtime folder. Neither the link nor what it
    // points to may be removed.
    ASSERT_TRUE(QFile::link(elsewhere, dir + link));
    const QString live = hardkey + '.' + dead + ".5";
    // Its name holds a dead pid, yet somebody listens on it. A connection that succeeds counts for
    // more than the name.
    const int liveFd = listenAt(dir + live);
    // Refuses connections, but its process lives: it may be between bind and listen.
    const QString starting = hardkey + '.' + QString::number(getpid()) + ".999";
    ::close(listenAt(dir + starting));
    kept << file << folder << link << live << starting;
    if (geteuid() == 0) {
        const QString foreign = hardkey + '.' + dead + ".6";
        ::close(listenAt(dir + foreign));
        // Dead and well named, but owned by another user; only root can set this up, hence the
        // condition.
        ASSERT_EQ(chown(QFile::encodeName(dir + foreign).constData(), 65534, 65534), 0);
        kept << foreign;
    }

    {
        // Opening one channel triggers the sweep for all of them, also those with other names.
        QCopChannel opened("Tovel");
        QStringList left =
            QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // The socket just opened is rightly there and is taken off the list. What remains has to
        // match `kept` exactly, which also proves that the crashed receiver's socket and the one
        // of "other" are gone.
        left.removeAll(socketsOf("Tovel").value(0));
        left.sort();
        kept.sort();
        EXPECT_EQ(left, kept);
        EXPECT_TRUE(QFileInfo::exists(elsewhere));
    }

    ::close(liveFd);
    // remove() does not delete folders, so rmdir() takes the one that is left. Later tests use the
    // same runtime folder.
    for (const QString &name : kept)
        if (!QDir(dir).remove(name))
            QDir(dir).rmdir(name);
    QFile::remove(elsewhere);
}

TEST(Channel, ReceiverThatDoesNotAcceptIsGivenUpAndLosesNothingQueued)
{
    Inbox inbox("stuck");
    // This thread is inside send() and cannot accept: once the listening socket's
    // backlog is full, send must come back rather than wait for ever.
    std::vector<Message> sent;
    // Sends until one is refused. The number in each message lets the comparison below notice one
    // that is lost, doubled or out of order.
    for (;;) {
        const Message message("next", QByteArray::number(int(sent.size())));
        if (!QCopChannel::send("stuck", message.first, message.second))
            break;
        // Only messages that send reported as delivered are expected later; the refused one is not
        // in the list.
        sent.push_back(message);
        ASSERT_LT(sent.size(), 100000u) << "send never gave up";
    }
    // Far more senders than the receiver serves at once: all of them arrive, in
    // order, and the receiver still works.
    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() >= sent.size(); }));
    // Compared with == inside EXPECT_TRUE, so that a failure does not print both long lists.
    EXPECT_TRUE(inbox.messages == sent);
    ASSERT_TRUE(QCopChannel::send("stuck", "small"));
    ASSERT_TRUE(waitFor([&] { return inbox.messages.size() > sent.size(); }));
    EXPECT_EQ(inbox.messages.back(), Message("small", ""));
}

TEST(Channel, ReceiverMayDeleteItselfInItsHandler)
{
    // Not owned by anything else: the handler deletes it, and that has to happen exactly once.
    auto *receiver = new QCopChannel("self");
    int calls = 0;
    QObject::connect(receiver, &QCopChannel::received, [&](const QByteArray &, const QByteArray &) {
        ++calls;
        // The receiver is gone while its own signal is still being delivered, so its code must not
        // touch the object after emitting.
        delete receiver;
    });
    ASSERT_TRUE(QCopChannel::send("self", "one"));
    // Already queued when the first message deletes the receiver; it has to vanish without a
    // second call.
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
    // Eight header bytes, all zero except the fourth, which holds the message's length: "foreign"
    // gives 0 0 0 7 0 0 0 0. One byte is enough only for messages of up to 255 bytes.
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
    // 0711 lets others pass through a folder without listing it, and each folder on the way has to
    // allow that.
    for (const QByteArray &dir : {base, run, tovelDir})
        chmod(dir.constData(), 0711);
    // Connecting to a Unix socket needs write permission on its file.
    chmod(socketPath.constData(), 0666);

    const pid_t pid = fork();
    if (pid == 0) {
        // Groups first and the user last: after setuid the process would no longer have the right
        // to change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // The exit code tells the parent what happened: 0 for a written frame, 3 when the change
        // of user failed, 4 when the socket was not reached.
        _exit(writeRawFrame(socketPath, "foreign") ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    // The modes are restored before the first ASSERT, which could leave the test early and keep
    // the folders open for the tests that follow.
    for (const QByteArray &dir : {base, run, tovelDir})
        chmod(dir.constData(), 0700);
    chmod(socketPath.constData(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    // Without this the test would pass just as well if the frame had never been written.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not reach the socket";

    // Sent after the foreign frame, so when it has arrived, the foreign one has had its turn too;
    // the list must then hold this message alone.
    ASSERT_TRUE(QCopChannel::send("guarded", "own"));
    ASSERT_TRUE(waitFor([&] { return !inbox.messages.empty(); }));
    settleEvents();
    EXPECT_EQ(inbox.messages, (std::vector<Message>{{"own", ""}}));
}

} // namespace
