// The keypad main widget: held keys as the phone reported them, focus on show,
// full-screen mode; and the application's main widget. The X server cases run in
// a child process of this binary ("--x11-probe") on a private Xvfb.
#include "testsupport.h"
#include "zapplication.h"
#include "zkbmainwidget.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
// xcb/xkb.h names a structure member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {

class RecordingWidget : public ZKbMainWidget
{
public:
    RecordingWidget() : ZKbMainWidget(ZHeader::FULL_TYPE, nullptr, "ZMainWidget") {}

    std::vector<std::pair<QEvent::Type, bool>> keys; // type and auto-repeat mark
    QStringList log;                                 // "press Right", "release Right", "focus-out"
    int focusIns = 0;

    int count(const QString &entry) const { return int(log.count(entry)); }

protected:
    void keyPressEvent(QKeyEvent *e) override { record(e, "press"); }
    void keyReleaseEvent(QKeyEvent *e) override { record(e, "release"); }
    void focusInEvent(QFocusEvent *) override { ++focusIns; }
    void focusOutEvent(QFocusEvent *) override { log << QStringLiteral("focus-out"); }

private:
    void record(QKeyEvent *e, const char *what)
    {
        keys.emplace_back(e->type(), e->isAutoRepeat());
        log << QLatin1String(what) + ' ' + QKeySequence(e->key()).toString();
    }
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

// A private Xvfb on a display number of its own choice, stopped with the object.
class BareXServer
{
public:
    BareXServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xauth")).isEmpty() ||
            !m_folder.isValid())
            return;
        // The server writes its display number to stdout once it is ready.
        m_server.start(QStringLiteral(TOVEL_PRIVATE_DISPLAY), {m_folder.path(), "320x320"});
        if (!m_server.waitForStarted())
            return;
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            m_display = ':' + QString::fromLatin1(number.trimmed());
    }
    ~BareXServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // ":N", or empty when the server did not start.
    QString display() const { return m_display; }

    struct Probe
    {
        bool finished;
        int exitCode;
        QString output;
        QString errors;
    };
    // Runs this binary as "--x11-probe ARGS" on the xcb platform of this server.
    Probe runProbe(const QStringList &args) const
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XAUTHORITY", m_folder.filePath(QStringLiteral("Xauthority")));
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), QStringList{"--x11-probe"} + args);
        const bool finished = probe.waitForFinished(30000);
        if (!finished) {
            probe.kill();
            probe.waitForFinished();
        }
        return {finished, probe.exitCode(), QString::fromUtf8(probe.readAllStandardOutput()),
                QString::fromUtf8(probe.readAllStandardError())};
    }

private:
    QTemporaryDir m_folder; // holds the cookie; outlives the server
    QProcess m_server;
    QString m_display;
};

// The probe's "name: value" lines.
std::map<QString, QString> probeValues(const QString &output)
{
    std::map<QString, QString> values;
    for (const QString &line : output.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        if (colon > 0)
            values[line.left(colon)] = line.mid(colon + 2);
    }
    return values;
}

// The offscreen platform activates every window it shows; a bare X server hands
// focus to nobody, so there show() itself must ask for it.
TEST(KbMainWidgetOnX11, ShowGivesFocusOnABareXServer)
{
    const BareXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to run on";
    const BareXServer::Probe probe = server.runProbe({"focus"});
    ASSERT_TRUE(probe.finished);
    EXPECT_EQ(probe.exitCode, 0) << probe.errors.toStdString();
}

// A key held on the X server's own keyboard: the server is asked for repeated
// presses only, so the widget sees them and one release, and so does the
// application's connection.
TEST(KbMainWidgetOnX11, HeldKeyComesAsRepeatedPressesAndOneRelease)
{
    const BareXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to run on";
    const BareXServer::Probe probe = server.runProbe({"hold"});
    ASSERT_TRUE(probe.finished);
    ASSERT_EQ(probe.exitCode, 0) << probe.errors.toStdString();
    std::map<QString, QString> values = probeValues(probe.output);
    EXPECT_EQ(values["detectable auto-repeat"], QStringLiteral("on"));
    EXPECT_EQ(values["releases the server sent"], QStringLiteral("1"));

    // What came up to the press of Escape (its release may come or not).
    QStringList keys = values["keys"].split(QLatin1String(", "));
    keys = keys.mid(0, keys.indexOf("press Esc") + 1);
    ASSERT_GE(keys.size(), 5) << probe.output.toStdString();
    // Held until at least three presses had come, then let go, then Escape.
    const qsizetype presses = keys.size() - 2;
    EXPECT_EQ(keys.mid(0, presses), QStringList(presses, "press Right"));
    EXPECT_EQ(keys.mid(presses), QStringList({"release Right", "press Esc"}));
}

// Where the server still sends a held key as release/press pairs, a pair read
// apart reaches the widget in separate turns of the event loop; the release is
// kept back until the server has answered a round trip, and is dropped when the
// press of the same key and moment comes first. The probe sends Right pressed at
// 1000 and released at 1040 while it holds the server grabbed, so that the
// widget's round trip cannot come back; then the case's event, then the grab
// ends and Escape is pressed.
TEST(KbMainWidgetOnX11, AReleaseIsPassedOnUnlessItsRepeatPressFollows)
{
    const BareXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to run on";
    struct Case
    {
        const char *then;
        QStringList widgetGets;
    };
    const Case cases[] = {
        {"repeat-press", {"press Right", "press Right", "press Esc"}},
        {"later-press", {"press Right", "release Right", "press Right", "press Esc"}},
        {"other-key-press", {"press Right", "release Right", "press Left", "press Esc"}},
        {"focus-out", {"press Right", "release Right", "focus-out", "press Esc"}},
        // No further key: the server's answer alone passes the release on.
        {"nothing", {"press Right", "release Right"}},
    };
    for (const Case &c : cases) {
        const BareXServer::Probe probe = server.runProbe({"split", c.then});
        ASSERT_TRUE(probe.finished) << c.then;
        ASSERT_EQ(probe.exitCode, 0) << c.then << ": " << probe.errors.toStdString();
        EXPECT_EQ(probeValues(probe.output)["keys"], c.widgetGets.join(QLatin1String(", ")))
            << "then " << c.then;
    }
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

namespace {
xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count * mapping->keysyms_per_keycode && !found; ++i) {
        if (keysyms[i] == keysym)
            found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    free(mapping);
    return found;
}

// A key event sent through the server to the window's owner, as the server's
// auto-repeat would send it.
void sendKey(xcb_connection_t *connection, xcb_window_t window, uint8_t type, xcb_keycode_t key,
             xcb_timestamp_t time)
{
    xcb_key_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = key;
    event.time = time;
    event.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    event.event = window;
    event.same_screen = 1;
    xcb_send_event(connection, false, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// Counts the key releases the application's connection receives, per key code.
class ServerReleases : public QAbstractNativeEventFilter
{
public:
    std::map<xcb_keycode_t, int> count;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_KEY_RELEASE)
            ++count[reinterpret_cast<xcb_key_release_event_t *>(event)->detail];
        return false;
    }
};

// Notes that Qt has handed out a key release, before the widget sees it.
class ReleaseWatch : public QObject
{
public:
    bool seen = false;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease)
            seen = true;
        return false;
    }
};

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

bool runXdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

int probeHold(RecordingWidget &widget, xcb_connection_t *app)
{
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // Changing nothing, the request reports the connection's flags.
    xcb_xkb_per_client_flags_reply_t *flags = xcb_xkb_per_client_flags_reply(
        app, xcb_xkb_per_client_flags(app, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 0, 0, 0), nullptr);
    std::printf("detectable auto-repeat: %s\n", flags && (flags->value & flag) ? "on" : "off");
    free(flags);

    const uint32_t repeatOn = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(app, XCB_KB_AUTO_REPEAT_MODE, &repeatOn);
    xcb_flush(app);
    ServerReleases releases;
    QCoreApplication::instance()->installNativeEventFilter(&releases);

    if (!runXdotool({"keydown", "Right"}))
        return fail("xdotool keydown failed");
    const bool repeated = waitFor([&] { return widget.count("press Right") >= 3; }, 10000);
    if (!runXdotool({"keyup", "Right"}) || !repeated)
        return fail("the held key did not repeat");
    // Once the press of a later key is in, everything before it is.
    if (!runXdotool({"key", "Escape"}) || !waitFor([&] { return widget.count("press Esc") > 0; }))
        return fail("Escape never came");
    std::printf("keys: %s\n", qPrintable(widget.log.join(QLatin1String(", "))));
    std::printf("releases the server sent: %d\n",
                releases.count[keycodeOf(app, 0xff53 /* Right */)]);
    return 0;
}

int probeSplitPair(RecordingWidget &widget, const QByteArray &then)
{
    xcb_connection_t *test = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(test))
        return fail("no connection of its own");
    const xcb_keycode_t right = keycodeOf(test, 0xff53);
    const xcb_keycode_t left = keycodeOf(test, 0xff51);
    const xcb_keycode_t escape = keycodeOf(test, 0xff1b);
    const xcb_window_t window = xcb_window_t(widget.winId());
    ReleaseWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);

    sendKey(test, window, XCB_KEY_PRESS, right, 1000);
    if (!waitFor([&] { return widget.count("press Right") == 1; }))
        return fail("the first press never came");
    // While the grab lasts the server serves only this connection, so the widget's
    // round trip stays unanswered: the busy moment in which a pair is read apart.
    xcb_grab_server(test);
    sendKey(test, window, XCB_KEY_RELEASE, right, 1040);
    if (!waitFor([&] { return watch.seen; }))
        return fail("the release never came");
    settleEvents();
    if (then == "repeat-press")
        sendKey(test, window, XCB_KEY_PRESS, right, 1040);
    else if (then == "later-press")
        sendKey(test, window, XCB_KEY_PRESS, right, 1080);
    else if (then == "other-key-press")
        sendKey(test, window, XCB_KEY_PRESS, left, 1040);
    else if (then == "focus-out") {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&widget, &out);
    }
    settleEvents();
    xcb_ungrab_server(test);
    xcb_flush(test);

    if (then == "nothing") {
        if (!waitFor([&] { return widget.count("release Right") > 0; }))
            return fail("the release was never passed on");
    } else {
        sendKey(test, window, XCB_KEY_PRESS, escape, 1200);
        if (!waitFor([&] { return widget.count("press Esc") > 0; }))
            return fail("Escape never came");
    }
    std::printf("keys: %s\n", qPrintable(widget.log.join(QLatin1String(", "))));
    xcb_disconnect(test);
    return 0;
}
} // namespace

int runX11Probe(int argc, char **argv)
{
    ZApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return fail("not on an X server");
    RecordingWidget widget;
    widget.setFullScreenMode(true, true);
    widget.resize(240, 320);
    widget.show();
    if (!waitFor([&] { return widget.focusIns > 0; }))
        return fail("the shown widget never got focus");
    settleEvents();

    const QByteArray name = argv[2];
    if (name == "focus")
        return 0;
    if (name == "hold")
        return probeHold(widget, x11->connection());
    if (name == "split" && argc > 3)
        return probeSplitPair(widget, argv[3]);
    return fail("no such probe");
}
