#include "windowfixture.h"

#include "qcopchannel.h"
#include "testskin.h"
#include "xmmsctrl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

void WindowTest::SetUp()
{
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
    player.clearRequests();
}

void WindowTest::TearDown()
{
    window.reset();
}

void WindowTest::press(int key, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &event);
}

void WindowTest::release(int key, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &event);
}

bool WindowTest::deliver(const QByteArray &channel, const QByteArray &message)
{
    QCopChannel *receiver = channel == "/hardkey/bc" ? window->hardkeyChannel : window->appChannel;
    // Connected after the window's own slot, so this runs once the slot is done.
    bool handled = false;
    const QMetaObject::Connection watch = QObject::connect(
        receiver, &QCopChannel::received, [&](const QByteArray &got, const QByteArray &) {
            if (got == message)
                handled = true;
        });
    bool sent = QCopChannel::send(channel, message);
    QDeadlineTimer deadline(5000);
    while (sent && !handled && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(watch);
    return handled;
}

std::vector<int> WindowTest::arguments(uint32_t command)
{
    std::vector<int> values;
    for (const FakePlayer::Request &request : player.requests(command))
        values.push_back(payloadAt<int32_t>(request.payload, 0));
    return values;
}

std::vector<std::pair<int, int>> WindowTest::volumesSent()
{
    std::vector<std::pair<int, int>> values;
    for (const FakePlayer::Request &request : player.requests(XMMS_CMD_SET_VOLUME))
        values.emplace_back(payloadAt<int32_t>(request.payload, 0),
                            payloadAt<int32_t>(request.payload, 4));
    return values;
}

WindowTest::ShownVolume WindowTest::shownVolume()
{
    window->paintPlayer();
    const QImage frame = window->backBuffer.toImage();
    const SkinLayout &l = window->layout;
    int bar = 0;
    while (frame.pixelColor(l.VolumeBar_X + bar, l.VolumeBar_Y) == testSkinColor("volumebar.png"))
        ++bar;
    return {bar,
            frame.pixelColor(l.VolumeMute_X + 5, l.VolumeMute_Y + 5) == testSkinColor("mute.png")};
}
