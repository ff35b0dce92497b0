/*
 * Puts the shared player globals and a new window into a known state, feeds the window key events
 * and channel messages, and reads back what reached the fake player. Key events are handled before
 * the helper returns, whereas a channel message needs the event loop to run until the receiver
 * reports it. The request readers decode recorded payloads, and the volume reader paints the
 * player screen and measures the picture.
 */
#include "inputfixture.h"

#include "qcopchannel.h"
#include "testskin.h"
#include "xmmsctrl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

void InputTest::SetUp()
{
    // These globals outlive the window, so a value left by one test would carry into the next one
    // in the same process.
    volume = 50;
    vl = vr = 50;
    vol_s = 0;
    mute = false;
    is_playing = is_paused = 0;
    repeat = shuffle = false;
    rw = fw = 0;
    set_pos = 0;
    eq_band = 0;
    std::fill(std::begin(eq_val), std::end(eq_val), 0.0f);
    preamp_val = 0;

    window = std::make_unique<TovelPlayer>();
    window->refreshTimer->stop();
    window->screen = PlayerScreen;
    // Drops whatever building the window sent, so a test's command list starts with its own first
    // action.
    player.clearRequests();
}

void InputTest::TearDown()
{
    window.reset();
}

void InputTest::press(int key, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &event);
}

void InputTest::release(int key, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &event);
}

bool InputTest::deliver(const QByteArray &channel, const QByteArray &message)
{
    // A name other than "/hardkey/bc" is watched on appChannel.
    QCopChannel *receiver = channel == "/hardkey/bc" ? window->hardkeyChannel : window->appChannel;
    // Connected after the window's own slot, so this runs once the slot is done.
    bool handled = false;
    const QMetaObject::Connection watch = QObject::connect(
        receiver, &QCopChannel::received, [&](const QByteArray &got, const QByteArray &) {
            if (got == message)
                handled = true;
        });
    bool sent = QCopChannel::send(channel, message);
    // A failed send returns false at once; a message that is sent but not received gives false
    // after five seconds.
    QDeadlineTimer deadline(5000);
    while (sent && !handled && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(watch);
    return handled;
}

std::vector<int> InputTest::arguments(uint32_t command)
{
    std::vector<int> values;
    for (const FakePlayer::Request &request : player.requests(command))
        values.push_back(payloadAt<int32_t>(request.payload, 0));
    return values;
}

std::vector<std::pair<int, int>> InputTest::volumesSent()
{
    std::vector<std::pair<int, int>> values;
    for (const FakePlayer::Request &request : player.requests(XMMS_CMD_SET_VOLUME))
        values.emplace_back(payloadAt<int32_t>(request.payload, 0),
                            payloadAt<int32_t>(request.payload, 4));
    return values;
}

InputTest::ShownVolume InputTest::shownVolume()
{
    window->paintPlayer();
    const QImage frame = window->backBuffer.toImage();
    const QRect &bar = spacedBox::volumeBar;
    int length = 0;
    // Counts along one pixel row from the bar's left end and stops at the first other colour.
    while (frame.pixelColor(bar.x() + length, bar.y()) == testSkinColor("volumebar.png"))
        ++length;
    return {length, frame.pixelColor(spacedBox::volumeIcon.center()) == testSkinColor("mute.png")};
}
