// The tovel-send command: its exit statuses and what it tells the user.
#include "qcopchannel.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the real command as a child process and checks its exit status and standard error, while a
// QCopChannel in the test process plays the receiver. tovelSend() blocks until the child is done,
// and the delivery tests then run the event loop through waitFor() before they look at what
// arrived. Status 0 stands for a delivered message, 1 for a channel nobody receives on and 2 for a
// refused command line.
struct SendResult
{
    int status;
    QByteArray err;
};

SendResult tovelSend(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TOVEL_SEND_PATH), arguments);
    process.waitForFinished(10000);
    // A crash becomes -1, which no process can report as its own exit code on Unix, so it matches
    // none of the expected 0, 1 and 2.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

TEST(TovelSend, DeliversAndExitsZero)
{
    // The receiver must exist before the first send, or the command would exit with 1.
    QCopChannel receiver("/hardkey/bc");
    std::vector<std::pair<QByteArray, QByteArray>> got;
    QObject::connect(&receiver, &QCopChannel::received,
                     [&](const QByteArray &m, const QByteArray &d) { got.emplace_back(m, d); });

    EXPECT_EQ(tovelSend({"/hardkey/bc", "volup"}).status, 0);
    EXPECT_EQ(tovelSend({"/hardkey/bc", "next", "with data"}).status, 0);
    // Asserted, not just expected, because got[0] and got[1] are read next.
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], std::make_pair(QByteArray("volup"), QByteArray()));
    EXPECT_EQ(got[1], std::make_pair(QByteArray("next"), QByteArray("with data")));
}

QByteArray unknownMessageWarning(const QByteArray &message)
{
    return "tovel-send: warning: Tovel knows no message \"" + message +
           "\" (it knows show, volup, voldown, play/pause, next, prew)\n";
}

TEST(TovelSend, NobodyReceivingExitsOne)
{
    const SendResult run = tovelSend({"Tovel", "show"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tovel-send: nobody receives on channel Tovel\n");

    // The warning comes first and leaves the status at 1; the known name is prew, not prev.
    const SendResult unknown = tovelSend({"Tovel", "prev"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err,
              unknownMessageWarning("prev") + "tovel-send: nobody receives on channel Tovel\n");
}

// On Tovel's two channels a name that is none of its six draws a warning, and is
// still sent: other receivers of a broadcast channel may understand it.
TEST(TovelSend, WarnsAboutAMessageTovelDoesNotKnowAndStillSendsIt)
{
    struct Case
    {
        const char *channel;
        const char *message;
        bool warns;
    };
    // Names match exactly: a capital, a trailing space or an empty name draws the warning. The
    // last two rows use channels that are not Tovel's, where even prev passes silently.
    const Case cases[] = {
        {"Tovel", "prev", true},
        {"/hardkey/bc", "prev", true},
        {"Tovel", "Show", true},
        {"/hardkey/bc", "show ", true},
        {"Tovel", "", true},
        {"Tovel", "show", false},
        {"/hardkey/bc", "volup", false},
        {"Tovel", "voldown", false},
        {"/hardkey/bc", "play/pause", false},
        {"Tovel", "next", false},
        {"/hardkey/bc", "prew", false},
        {"/hardkey", "prev", false},
        {"tovel", "prev", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " \"" + c.message + '"');
        QCopChannel receiver(c.channel);
        QByteArrayList got;
        QObject::connect(&receiver, &QCopChannel::received,
                         [&](const QByteArray &message, const QByteArray &) { got << message; });

        const SendResult run = tovelSend({c.channel, c.message});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.warns ? unknownMessageWarning(c.message) : QByteArray());
        ASSERT_TRUE(waitFor([&] { return !got.isEmpty(); }));
        EXPECT_EQ(got, QByteArrayList{c.message});
    }
}

TEST(TovelSend, UsageErrorsExitTwo)
{
    const QList<QStringList> wrong = {{}, {"Tovel"}, {"Tovel", "show", "data", "extra"}};
    for (const QStringList &arguments : wrong) {
        const SendResult run = tovelSend(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: tovel-send CHANNEL MESSAGE [DATA]"));
    }
}

TEST(TovelSend, AMessageBeyondTheFrameCapIsAUsageError)
{
    // The data alone fills the cap, so the four bytes of "show" push it over. Nobody receives
    // here, yet the status is 2 and not 1: the size error takes precedence.
    const QString data(QCopChannel::MaxFrameBytes, QLatin1Char('d'));
    const SendResult run = tovelSend({"Tovel", "show", data});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, QByteArray("tovel-send: message and data are longer than ") +
                           QByteArray::number(QCopChannel::MaxFrameBytes) + " bytes together\n");
}

} // namespace
