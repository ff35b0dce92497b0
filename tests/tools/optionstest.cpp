// --help and --version of every program: answered on stdout with status 0 before the
// program starts anything, the first line naming the program.
#include "fakeplayer.h"
#include "programrun.h"
#include "tovelversion.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct OptionCase
{
    const char *name;
    const char *program;
    QStringList arguments;
    QByteArray firstLine; // the whole line for --version, its start for --help
};

void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class InformationOption : public testing::TestWithParam<OptionCase>
{
};

TEST_P(InformationOption, AnswersOnStdoutAndExitsZero)
{
    // Should a program go on to start, the player it asks for is the idle fake, and
    // the run is cut short, so that nothing outlives the test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString(FakePlayer::fakeXmmsDir()) + ":" +
                                   environment.value("PATH"));
    environment.insert("FAKE_XMMS_IDLE_EXIT", "5");
    const ProgramRun run =
        runProgram(QString::fromUtf8(GetParam().program), GetParam().arguments, environment, 10000);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, QByteArray());
    const QByteArray firstLine = run.out.left(run.out.indexOf('\n') + 1);
    if (GetParam().arguments.contains("--version"))
        EXPECT_EQ(firstLine, GetParam().firstLine);
    else
        EXPECT_TRUE(firstLine.startsWith(GetParam().firstLine)) << firstLine.toStdString();
}

const QByteArray version = QByteArray(TOVEL_VERSION) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, InformationOption,
    testing::Values(
        OptionCase{"tovel_help", TOVEL_FRONT_END, {"--help"}, "usage: tovel "},
        OptionCase{"tovel_version", TOVEL_FRONT_END, {"--version"}, "tovel " + version},
        OptionCase{"tovel_after_qt_arguments",
                   TOVEL_FRONT_END,
                   {"-platform", "offscreen", "--version"},
                   "tovel " + version},
        OptionCase{"player_help", TOVEL_PLAYER, {"--help"}, "usage: tovel-player "},
        OptionCase{"player_version", TOVEL_PLAYER, {"--version"}, "tovel-player " + version},
        OptionCase{"player_with_its_options",
                   TOVEL_PLAYER,
                   {"--session", "7", "--version"},
                   "tovel-player " + version},
        OptionCase{"send_help", TOVEL_SEND, {"--help"}, "usage: tovel-send "},
        OptionCase{"send_version", TOVEL_SEND, {"--version"}, "tovel-send " + version},
        OptionCase{"skin_help", TOVEL_SKIN, {"--help"}, "usage: tovel-skin "},
        OptionCase{"skin_version", TOVEL_SKIN, {"--version"}, "tovel-skin " + version},
        OptionCase{"ctl_help", TOVEL_CTL, {"--help"}, "usage: tovel-ctl "},
        OptionCase{"ctl_version", TOVEL_CTL, {"--version"}, "tovel-ctl " + version},
        OptionCase{"ctl_with_its_options",
                   TOVEL_CTL,
                   {"--session", "7", "--help"},
                   "usage: tovel-ctl "}),
    [](const testing::TestParamInfo<OptionCase> &info) { return std::string(info.param.name); });

} // namespace
