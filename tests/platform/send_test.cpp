// The tovel-send command: its exit statuses and what it tells the user.
#include "qcopchannel.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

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
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

TEST(TovelSend, DeliversAndExitsZero)
{
    QCopChannel receiver("/hardkey/bc");
    std::vector<std::pair<QByteArray, QByteArray>> got;
    QObject::connect(&receiver, &QCopChannel::received,
                     [&](const QByteArray &m, const QByteArray &d) { got.emplace_back(m, d); });

    EXPECT_EQ(tovelSend({"/hardkey/bc", "volup"}).status, 0);
    EXPECT_EQ(tovelSend({"/hardkey/bc", "next", "with data"}).status, 0);
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], std::make_pair(QByteArray("volup"), QByteArray()));
    EXPECT_EQ(got[1], std::make_pair(QByteArray("next"), QByteArray("with data")));
}

TEST(TovelSend, NobodyReceivingExitsOne)
{
    const SendResult run = tovelSend({"Tovel", "show"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tovel-send: nobody receives on channel Tovel\n");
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

} // namespace
