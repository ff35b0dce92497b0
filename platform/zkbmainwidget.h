// Stand-in for the phone framework's keypad main widget.
#ifndef TOVEL_PLATFORM_ZKBMAINWIDGET_H
#define TOVEL_PLATFORM_ZKBMAINWIDGET_H

#include <QWidget>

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
    // auto-repeated releases are not passed on.
    bool event(QEvent *event) override;

private:
    ZHeader::HEADER_TYPE m_headerType;
};

#endif
