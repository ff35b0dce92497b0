// Tovel as a whole process: its start-up conversation with the player, the second
// launch, a player that never answers, and stopping it by signal; none of these
// leaves a channel socket behind.
#include "fakeplayer.h"
#include "packet.h"
#include "qcopchannel.h"
#include "runtimedir.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString processDir()
{
    return QString::fromStdString(testFolders().root());
}
int testNumber = 0;

// Generous: every start has its fixed 2 s wait for the player.
const int startupLimitMs = 20000;

// Polls done until it holds and returns true, or false once a check has failed after limitMs. The
// condition is tested before the clock, so one that already holds succeeds even with a limit of 0.
bool waitFor(const std::function<bool()> &done, int limitMs = startupLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        // Delivers queued Qt events, without which a connected slot such as the QCopChannel
        // listener's might never run. This call returns as soon as nothing is pending, so the
        // sleep below is what keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// What the runtime directory holds: the channel sockets, once Tovel is running.
QStringList runtimeEntries()
{
    // QDir::System is what makes sockets appear in the listing; AllEntries alone covers only
    // directories, files and drives.
    return QDir(tovelRuntimeDir())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

class TovelProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = processDir() + QString("/test%1").arg(++testNumber);
        work = dir + "/base";
        for (const char *sub : {"/base/.xmms/Playlist", "/music"})
            ASSERT_TRUE(QDir().mkpath(dir + sub));
        // Marked as a launcher marks the folder it prepared.
        QFile marker(work + "/.xmms/tovel-base");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        log = dir + "/xmms.log";
        QFile music(dir + "/music/a.mp3");
        ASSERT_TRUE(music.open(QIODevice::WriteOnly));
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its process still running, so whatever is left
        // is killed here and waited for before the QProcess members are destroyed.
        for (QProcess *p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    QProcessEnvironment environment(bool withFakePlayer) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString fake = QString::fromStdString(FakePlayer::fakeXmmsDir());
        env.insert("PATH", (withFakePlayer ? fake + ":" : QString()) + "/usr/bin:/bin");
        env.insert("HOME", dir + "/elsewhere");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FAKE_XMMS_LOG", log);
        env.insert("FAKE_XMMS_IDLE_EXIT", "20");
        env.insert("TOVEL_MUSIC_DIR", dir + "/music");
        for (const QString &name : extraEnvironment.keys())
            env.insert(name, extraEnvironment.value(name));
        return env;
    }

    // Environment and working directory are set before the launch because the child takes them
    // over at that moment. A failed assertion returns from this helper only, not from the calling
    // test.
    void start(QProcess &process, bool withFakePlayer = true)
    {
        process.setProcessEnvironment(environment(withFakePlayer));
        process.setWorkingDirectory(work);
        process.start(TOVEL_BINARY, QStringList());
        ASSERT_TRUE(process.waitForStarted());
    }

    QStringList logLines() const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Empty parts are dropped so that a final newline adds no blank entry, which would defeat
        // the endsWith checks for the quit request.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Requests after the start-up probe (is_running), one "CODE[ HEX]" each.
    QStringList requestsAfterProbe() const
    {
        const QStringList lines = logLines();
        // Matches a whole line and takes the first such line. With the probe at index 2, the
        // result starts at index 3; with no probe yet, it is empty.
        const int probe = lines.indexOf(QString::number(XMMS_CMD_IS_RUNNING));
        return probe < 0 ? QStringList() : lines.mid(probe + 1);
    }

    bool synchronised() const
    {
        return requestsAfterProbe().contains(QString::number(XMMS_CMD_GET_INFO));
    }

    void startWithVolumeSetting(const char *setting)
    {
        QFile config(work + "/.xmms/config");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QByteArray("[Tovel]\nStartVolume=") + setting + "\n");
        config.close();
        extraEnvironment.insert("FAKE_XMMS_VOLUME", "75,30");
        start(first);
        ASSERT_TRUE(waitFor([&] { return synchronised(); }))
            << logLines().join(" | ").toStdString();
    }

    QString dir, work, log;
    QProcessEnvironment extraEnvironment;
    QProcess first, second;
};

TEST_F(TovelProcess, StartsThePlayerSynchronisesAndQuitsItOnSigterm)
{
    start(first);
    ASSERT_TRUE(waitFor([&] { return synchronised(); })) << logLines().join(" | ").toStdString();

    const QStringList expected = {"14 3200000032000000", "2", "13", "9", "41", "42", "20"};
    // Only the first seven requests are compared, so further ones may follow; a shorter list
    // fails.
    EXPECT_EQ(requestsAfterProbe().mid(0, expected.size()), expected);
    EXPECT_EQ(logLines().value(0), "HOME=./");
    EXPECT_EQ(logLines().value(1), "CWD=" + QDir(work).canonicalPath());
    // The playlists were written before the player started.
    EXPECT_TRUE(QFile::exists(work + QString::fromUtf8("/.xmms/Playlist/Все треки.m3u")));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(startupLimitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Polled because the log belongs to another process and may gain its last line after Tovel has
    // ended. The quit request must also be the last line.
    EXPECT_TRUE(waitFor([&] { return logLines().endsWith(QString::number(XMMS_CMD_QUIT)); }))
        << logLines().join(" | ").toStdString();
}

// A player that is slow to listen is asked again until it answers; the probes it
// missed leave no trace, and what follows is the same sequence.
TEST_F(TovelProcess, PlayerThatListensLateIsWaitedForWithTheSameSequence)
{
    extraEnvironment.insert("FAKE_XMMS_LISTEN_DELAY_MS", "300");
    start(first);
    ASSERT_TRUE(waitFor([&] { return synchronised(); })) << logLines().join(" | ").toStdString();
    const QStringList expected = {"31", "14 3200000032000000", "2", "13", "9", "41", "42", "20"};
    EXPECT_EQ(logLines().mid(2, expected.size()), expected);
}

// StartVolume=keep sets the volume the player already has (75 and 30 here); a number
// sets that one.
TEST_F(TovelProcess, StartVolumeKeepSetsThePlayersOwn)
{
    startWithVolumeSetting("keep");
    EXPECT_EQ(requestsAfterProbe().mid(0, 5),
              (QStringList{"13", "14 4b0000001e000000", "2", "13", "9"}));
}

TEST_F(TovelProcess, StartVolumeSetsAGivenNumber)
{
    startWithVolumeSetting("20");
    EXPECT_EQ(requestsAfterProbe().mid(0, 4), (QStringList{"14 1400000014000000", "2", "13", "9"}));
}

TEST_F(TovelProcess, SecondLaunchAsksTheFirstToShowAndEnds)
{
    start(first);
    ASSERT_TRUE(waitFor([&] { return synchronised(); }));
    ASSERT_TRUE(QCopChannel::isRegistered("Tovel")); // by the first instance alone

    // Created only after the check above, since this listener registers on the same channel
    // itself.
    QCopChannel listener("Tovel");
    QByteArrayList heard;
    QObject::connect(&listener, &QCopChannel::received,
                     [&](const QByteArray &message, const QByteArray &) { heard << message; });
    // The first instance's playlists are removed so that any file found later would show that the
    // second launch had written them again.
    QDir playlists(work + "/.xmms/Playlist");
    for (const QString &name : playlists.entryList(QDir::Files))
        ASSERT_TRUE(playlists.remove(name));

    start(second);
    ASSERT_TRUE(second.waitForFinished(startupLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // waitForFinished runs no event loop for this thread, so the message is picked up here, while
    // waitFor processes events.
    EXPECT_TRUE(waitFor([&] { return heard.contains("show"); }, 5000));
    EXPECT_TRUE(playlists.entryList(QDir::Files).isEmpty());
    EXPECT_EQ(logLines().filter(QRegularExpression("^HOME=")).size(), 1); // one player only
    // The first instance's two channels and this test's listener; none of the second.
    EXPECT_EQ(runtimeEntries().size(), 3) << runtimeEntries().join(' ').toStdString();

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(startupLimitMs));
    EXPECT_EQ(first.exitCode(), 0);
    // The one entry left is the listener's socket, as the listener is still in scope.
    EXPECT_EQ(runtimeEntries().size(), 1) << runtimeEntries().join(' ').toStdString();
}

TEST_F(TovelProcess, NoPlayerEndsWithStatus255)
{
    start(first, false);
    ASSERT_TRUE(first.waitForFinished(startupLimitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 255);
    EXPECT_TRUE(first.readAllStandardError().contains("xmms is not running!"));
    // Comparing the joined names with an empty text makes a failure print whatever was left
    // behind.
    EXPECT_EQ(runtimeEntries().join(" ").toStdString(), "");
    // The playlists stay.
    EXPECT_TRUE(QFile::exists(work + QString::fromUtf8("/.xmms/Playlist/Все треки.m3u")));
}

// Started outside a prepared folder on a full disk (a file size limit below the
// config's size stands for one): it says why and ends with status 1, leaving no
// empty config to read at the next start.
TEST_F(TovelProcess, AFullDiskAtTheFirstStartEndsWithAReason)
{
    QFile::remove(work + "/.xmms/tovel-base");
    QProcessEnvironment env = environment(true);
    env.insert("XDG_DATA_HOME", dir + "/data");
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(work);
    first.setChildProcessModifier([] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = 8;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    first.start(TOVEL_BINARY, QStringList());
    ASSERT_TRUE(first.waitForFinished(startupLimitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 1);
    const QString config = dir + "/data/tovel/.xmms/config";
    EXPECT_TRUE(
        QString::fromLocal8Bit(first.readAllStandardError()).contains("cannot write " + config));
    EXPECT_FALSE(QFile::exists(config));
    EXPECT_TRUE(logLines().isEmpty()) << "a player was started";
}

// Reuses the process fixture, with the signal number to send as the parameter.
class QuitSignal : public TovelProcess, public ::testing::WithParamInterface<int>
{
};

TEST_P(QuitSignal, EndsCleanlyTellsThePlayerAndRemovesTheChannelSockets)
{
    start(first);
    ASSERT_TRUE(waitFor([&] { return synchronised(); })) << logLines().join(" | ").toStdString();
    ASSERT_EQ(runtimeEntries().size(), 2); // "Tovel" and "/hardkey/bc"

    ASSERT_EQ(kill(pid_t(first.processId()), GetParam()), 0);
    ASSERT_TRUE(first.waitForFinished(startupLimitMs));
    // A process killed by an unhandled signal would report CrashExit, so this shows that Tovel
    // caught the signal and ended by itself.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return logLines().endsWith(QString::number(XMMS_CMD_QUIT)); }))
        << logLines().join(" | ").toStdString();
    EXPECT_EQ(runtimeEntries().join(" ").toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Test names must be unique within the suite, so a further signal in
                             // Values needs its own name here.
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

} // namespace

// A private temporary and runtime directory for this process and the Tovel it
// starts, set before Qt or GLib read the environment.
const TestProcess testProcess = {"tovel-app", TestProcess::WorkingDir::Unchanged,
                                 TestProcess::AnyPlatform, runInside<QCoreApplication>};
