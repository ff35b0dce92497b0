// The Qt warnings written while a WarningLog lives, for tests that check what a
// reader or the window said.
#ifndef TOVEL_TESTS_WARNINGLOG_H
#define TOVEL_TESTS_WARNINGLOG_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

class WarningLog
{
public:
    WarningLog() { previous = qInstallMessageHandler(collect); }
    ~WarningLog()
    {
        qInstallMessageHandler(previous);
        warnings.clear();
    }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    static inline QStringList warnings;

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            warnings << message;
    }
    QtMessageHandler previous;
};

#endif
