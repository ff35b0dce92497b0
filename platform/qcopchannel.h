// Message channels between processes of one user, in the manner of Qt/Embedded's
// QCop. A receiver is a QCopChannel object; every receiver of a channel name, in
// any process, gets each message sent on that name. A receiver stops receiving and
// removes its socket when it is closed, destroyed, or its application quits.
#ifndef TOVEL_PLATFORM_QCOPCHANNEL_H
#define TOVEL_PLATFORM_QCOPCHANNEL_H

#include <QByteArray>
#include <QObject>
#include <memory>

class QCopChannel : public QObject
{
    Q_OBJECT
public:
    explicit QCopChannel(const QByteArray &channel, QObject *parent = nullptr,
                         const char *name = nullptr);
    ~QCopChannel() override;

    QByteArray channel() const;

    // Stops receiving and removes this receiver's socket; later calls do nothing.
    // For ways out of the program that destroy no objects.
    void close();

    // True while at least one live receiver of the channel exists.
    static bool isRegistered(const QByteArray &channel);
    // Delivers to every live receiver; false when nobody received it.
    static bool send(const QByteArray &channel, const QByteArray &message);
    static bool send(const QByteArray &channel, const QByteArray &message, const QByteArray &data);

signals:
    void received(const QByteArray &message, const QByteArray &data);

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif
