// Stand-in for the phone framework's application class: a QApplication in the
// system font, with the three virtual slots the framework calls on shutdown, quick
// quit and raise.
#ifndef TOVEL_PLATFORM_ZAPPLICATION_H
#define TOVEL_PLATFORM_ZAPPLICATION_H

#include <QApplication>
#include <QPointer>

class ZApplication : public QApplication
{
    Q_OBJECT
public:
    // The framework's application types; only a GUI client exists here.
    enum Type { Tty = 0, GuiClient = 1, GuiServer = 2 };

    ZApplication(int &argc, char **argv, Type type = GuiClient);
    ~ZApplication() override;

    // Qt 6 has no main widget of its own; the framework's notion is kept here.
    void setMainWidget(QWidget *widget);
    QWidget *mainWidget() const;

protected slots:
    virtual void slotShutdown();
    virtual void slotQuickQuit();
    virtual void slotRaise();

private:
    QPointer<QWidget> m_mainWidget;
};

#endif
