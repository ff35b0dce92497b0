// The keypad main widget: held keys as the phone reported them, focus on show,
// full-screen mode; and the application's main widget.
#include "testsupport.h"
#include "zapplication.h"
#include "zkbmainwidget.h"

#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RecordingWidget : public ZKbMainWidget
{
public:
    RecordingWidget() : ZKbMainWidget(ZHeader::FULL_TYPE, nullptr, "ZMainWidget") {}

    std::vector<std::pair<QEvent::Type, bool>> keys; // type and auto-repeat mark
    int focusIns = 0;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys.emplace_back(e->type(), e->isAutoRepeat()); }
    void keyReleaseEvent(QKeyEvent *e) override { keys.emplace_back(e->type(), e->isAutoRepeat()); }
    void focusInEvent(QFocusEvent *) override { ++focusIns; }
};

TEST(KbMainWidget, OnlyAutoRepeatedReleasesAreHeldBack)
{
    struct Case
    {
        QEvent::Type type;
        bool autoRepeat;
        bool passedOn;
    };
    const Case cases[] = {
        {QEvent::KeyPress, false, true},
        {QEvent::KeyPress, true, true},
        {QEvent::KeyRelease, true, false},
        {QEvent::KeyRelease, false, true},
    };
    for (const Case &c : cases) {
        RecordingWidget widget;
        QKeyEvent event(c.type, Qt::Key_Right, Qt::NoModifier, QString(), c.autoRepeat);
        QCoreApplication::sendEvent(&widget, &event);
        const bool passed = !widget.keys.empty();
        EXPECT_EQ(passed, c.passedOn) << "type " << c.type << " auto-repeat " << c.autoRepeat;
        if (passed) {
            EXPECT_EQ(widget.keys.front(), std::make_pair(c.type, c.autoRepeat));
        }
    }
}

TEST(KbMainWidget, HeldKeyArrivesAsRepeatedPressesAndOneRelease)
{
    RecordingWidget widget;
    auto post = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&widget, &event);
    };
    // What X11 delivers for a held key.
    post(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        post(QEvent::KeyRelease, true);
        post(QEvent::KeyPress, true);
    }
    post(QEvent::KeyRelease, false);

    std::vector<std::pair<QEvent::Type, bool>> expected = {{QEvent::KeyPress, false}};
    for (int i = 0; i < 3; ++i)
        expected.emplace_back(QEvent::KeyPress, true);
    expected.emplace_back(QEvent::KeyRelease, false);
    EXPECT_EQ(widget.keys, expected);
}

TEST(KbMainWidget, ShowGivesFocusWithoutAWindowManager)
{
    RecordingWidget widget;
    widget.setFullScreenMode(true, true);
    widget.resize(240, 320);
    widget.show();
    EXPECT_TRUE(waitFor([&] { return widget.focusIns > 0; }));
    EXPECT_TRUE(widget.hasFocus());
    EXPECT_EQ(widget.objectName(), QStringLiteral("ZMainWidget"));
    EXPECT_EQ(widget.headerType(), ZHeader::FULL_TYPE);
}

// The offscreen platform activates every window it shows; a bare X server hands
// focus to nobody, so there show() itself must ask for it.
TEST(KbMainWidget, ShowGivesFocusOnABareXServer)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // -displayfd picks a free display and writes its number to stdout.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x320x24"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray display;
    while (!display.endsWith('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    ASSERT_FALSE(display.trimmed().isEmpty()) << "Xvfb gave no display number";

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ':' + QString::fromLatin1(display.trimmed()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("XAUTHORITY");
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {"--focus-probe"});
    const bool finished = probe.waitForFinished(20000);
    server.terminate();
    server.waitForFinished();
    ASSERT_TRUE(finished);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}

TEST(KbMainWidget, FullScreenModeIsFramelessAndKeepsTheSize)
{
    RecordingWidget widget;
    widget.resize(240, 200);
    widget.setFullScreenMode(true, true);
    EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget.size(), QSize(240, 200));
    widget.show();
    EXPECT_EQ(widget.size(), QSize(240, 200));
}

TEST(Application, MainWidgetIsForgottenWhenDestroyed)
{
    auto *app = qobject_cast<ZApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    auto widget = std::make_unique<RecordingWidget>();
    app->setMainWidget(widget.get());
    EXPECT_EQ(app->mainWidget(), widget.get());
    widget.reset();
    EXPECT_EQ(app->mainWidget(), nullptr);
}

} // namespace

int runFocusProbe(int argc, char **argv)
{
    ZApplication app(argc, argv);
    RecordingWidget widget;
    widget.setFullScreenMode(true, true);
    widget.resize(240, 320);
    widget.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (widget.focusIns > 0)
            app.exit(0);
    });
    poll.start(10);
    // Only a bound for a window that never gets focus.
    QTimer::singleShot(5000, &app, [&] { app.exit(1); });
    return app.exec();
}
