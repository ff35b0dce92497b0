// Stand-in for the phone framework's keypad main widget.
#ifndef TOVEL_PLATFORM_ZKBMAINWIDGET_H
#define TOVEL_PLATFORM_ZKBMAINWIDGET_H

#include <QWidget>

#include <memory>

class QKeyEvent;
class X11RepeatCheck;

namespace ZHeader {
enum HEADER_TYPE { NONE = 0, MAINDISPLAY_HEADER = 1, TINY_TYPE = 2, FULL_TYPE = 3 };
}

class ZKbMainWidget : public QWidget
{
    Q_OBJECT
public:
    ZKbMainWidget(ZHeader::HEADER_TYPE type, QWidget *parent = nullptr, const char *name = nullptr,
                  Qt::WindowFlags flags = {});
    ~ZKbMainWidget() override;

    // Full screen on the phone: no header or soft-key bar. Here: a frameless
    // window that keeps the size it is given.
    void setFullScreenMode(bool fullScreen, bool hideHeader);

    ZHeader::HEADER_TYPE headerType() const { return m_headerType; }

public slots:
    // As on the phone, a main widget that is shown gets the keypad's focus.
    void show();

protected:
    // Holds a key the way the phone did: repeated presses, one release. Qt's
    // auto-repeated releases are not passed on; on an X server a plain release is
    // kept back until it is known not to be the first half of a repeat pair.
    bool event(QEvent *event) override;

private:
    void passHeldRelease();
    void passFinalRelease(quint32 time, quint32 keycode);

    ZHeader::HEADER_TYPE m_headerType;
    X11RepeatCheck *m_repeatCheck = nullptr;
    std::unique_ptr<QKeyEvent> m_heldRelease;
};

#endif
