// Message channels between processes of one user, in the manner of Qt/Embedded's
// QCop. A receiver is a QCopChannel object; every receiver of a channel name, in
// any process, gets each message sent on that name. A receiver stops receiving and
// removes its socket when it is closed, destroyed, or its application quits.
// A receiver serves its senders within fixed bounds, so that no peer can take all
// of its memory, its descriptors or its event loop.
#ifndef TOVEL_PLATFORM_QCOPCHANNEL_H
#define TOVEL_PLATFORM_QCOPCHANNEL_H

#include <QByteArray>
#include <QObject>
#include <memory>

class QCopChannel : public QObject
{
    Q_OBJECT
public:
    // The message and the data of one frame together; a sender announcing more is
    // cut off at its header. Tovel's messages are a word with no data.
    static constexpr int MaxFrameBytes = 64 * 1024;
    // Connections served at once. A full table makes room by its idle client
    // nearest its deadline; while every client still has a frame to deliver,
    // newcomers wait in the listening socket's backlog.
    static constexpr int MaxClients = 32;
    // Bytes held for all clients together; a client whose bytes would go beyond
    // is cut off.
    static constexpr int MaxBufferedBytes = 1024 * 1024;
    // A client that completes no frame for this long is cut off, however steadily
    // its bytes trickle in.
    static constexpr int ClientIdleMs = 2000;
    // Frames delivered per turn of the event loop; the rest wait for the next
    // turn, so that timers and paints run in between.
    static constexpr int FramesPerTurn = 32;

    explicit QCopChannel(const QByteArray &channel, QObject *parent = nullptr,
                         const char *name = nullptr);
    ~QCopChannel() override;

    QByteArray channel() const;

    // Stops receiving and removes this receiver's socket; later calls do nothing.
    // For ways out of the program that destroy no objects.
    void close();

    // True while at least one live receiver of the channel exists.
    static bool isRegistered(const QByteArray &channel);
    // Delivers to every live receiver; false when nobody received it, or when
    // message and data together exceed MaxFrameBytes.
    static bool send(const QByteArray &channel, const QByteArray &message);
    static bool send(const QByteArray &channel, const QByteArray &message, const QByteArray &data);

signals:
    void received(const QByteArray &message, const QByteArray &data);

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif
