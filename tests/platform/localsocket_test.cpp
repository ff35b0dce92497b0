// Making a listening socket never replaces what does not belong to us.
#include "localsocket.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own folder with a free path `s` in it. Tests call the fixture's listenAt,
// which records every descriptor it hands out, so TearDown can close the sockets before the folder
// goes. A test that closes a descriptor itself must also clear `fds`, or TearDown would close that
// number a second time.
class ListeningSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = QFile::encodeName(testBaseDir()) + "/sockets";
        mkdir(dir.constData(), 0700);
        path = dir + "/s";
    }
    void TearDown() override
    {
        for (int fd : fds)
            close(fd);
        QDir(QFile::decodeName(dir)).removeRecursively();
    }
    int listenAt(const QByteArray &at)
    {
        QString error;
        const int fd = LocalSocket::listenAt(at, &error);
        // Kept for the failure messages and for the test that reads the reason; a later call
        // overwrites it.
        lastError = error;
        if (fd >= 0)
            fds.push_back(fd);
        return fd;
    }

    QByteArray dir, path;
    QString lastError;
    std::vector<int> fds;
};

TEST_F(ListeningSocket, FreePathGetsAPrivateSocket)
{
    ASSERT_GE(listenAt(path), 0) << qPrintable(lastError);
    struct stat st;
    // lstat looks at the path itself, so a link to a socket would not pass here.
    ASSERT_EQ(lstat(path.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const int client = LocalSocket::connectTo(path);
    ASSERT_GE(client, 0);
    // Both ends belong to this process, so the peer has our own user id.
    EXPECT_TRUE(LocalSocket::peerIsOwnUser(client));
    close(client);
}

TEST_F(ListeningSocket, StaleSocketOfOursIsReplaced)
{
    const int old = listenAt(path);
    ASSERT_GE(old, 0);
    close(old); // the file stays, nobody listens
    // The descriptor is closed already, and the next listenAt may well get the same number.
    fds.clear();
    EXPECT_GE(listenAt(path), 0) << qPrintable(lastError);
    const int client = LocalSocket::connectTo(path);
    EXPECT_GE(client, 0);
    close(client);
}

TEST_F(ListeningSocket, LiveSocketIsLeftAlone)
{
    ASSERT_GE(listenAt(path), 0);
    // The first listener stays open in `fds`, so this second call meets a socket that still
    // answers.
    EXPECT_EQ(listenAt(path), -1);
    EXPECT_TRUE(lastError.contains(QStringLiteral("live")));
    const int client = LocalSocket::connectTo(path);
    EXPECT_GE(client, 0) << "the first socket must still be listening";
    close(client);
}

TEST_F(ListeningSocket, FileFolderAndLinkAreLeftAlone)
{
    QFile file(QFile::decodeName(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    EXPECT_EQ(listenAt(path), -1);
    // Reading the content back shows the file was neither replaced nor truncated.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");

    const QByteArray folder = dir + "/folder";
    mkdir(folder.constData(), 0700);
    EXPECT_EQ(listenAt(folder), -1);
    struct stat st;
    EXPECT_TRUE(lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode));

    // A link to a stale socket of ours: the link is not ours to replace.
    const QByteArray target = dir + "/target";
    const int stale = listenAt(target);
    ASSERT_GE(stale, 0);
    close(stale);
    fds.clear();
    const QByteArray link = dir + "/link";
    ASSERT_EQ(symlink(target.constData(), link.constData()), 0);
    EXPECT_EQ(listenAt(link), -1);
    EXPECT_TRUE(lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode));

    // A stale socket of another user is not ours to replace either.
    if (geteuid() == 0) {
        // Only root may give a file away, hence the check above; the socket is as stale as before
        // and only its owner differs.
        ASSERT_EQ(chown(target.constData(), 65534, 65534), 0);
        EXPECT_EQ(listenAt(target), -1);
        EXPECT_TRUE(lstat(target.constData(), &st) == 0 && st.st_uid == 65534);
    }
}

TEST_F(ListeningSocket, PathTooLongIsRefusedNotCut)
{
    const QByteArray longPath = dir + '/' + QByteArray(120, 'p');
    EXPECT_EQ(listenAt(longPath), -1);
    // sun_path holds 108 bytes on Linux, so a copy cut to fit would leave 107 characters and the
    // final zero. Nothing may exist under that shortened name.
    const QByteArray cut = longPath.left(107);
    EXPECT_NE(access(cut.constData(), F_OK), 0);
    EXPECT_EQ(LocalSocket::connectTo(longPath), -1);
}

} // namespace
