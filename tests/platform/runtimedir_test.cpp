// The private runtime directory and the call status kept in it.
#include "runtimedir.h"
#include "testsupport.h"
#include "util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points XDG_RUNTIME_DIR (or TMPDIR) elsewhere for one test and back after.
class ScopedEnv
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { qputenv(m_name, m_old); }

private:
    // Kept as a bare pointer, so the name must outlive the object; the tests pass string literals.
    const char *m_name;
    QByteArray m_old;
};

TEST(RuntimeDir, CreatedPrivateUnderXdgRuntimeDir)
{
    const QString dir = tovelRuntimeDir();
    EXPECT_EQ(dir, QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/tovel"));
    struct stat st;
    // lstat() does not follow links, so a link at this path would fail the directory check below.
    ASSERT_EQ(lstat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeDir, FallsBackToTmpdirWhenXdgIsUnsetOrEmpty)
{
    // Set to an empty string, not removed. The parent then comes from TMPDIR and the name carries
    // the effective user id, such as "/tovel-1000" for id 1000.
    ScopedEnv xdg("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(tovelRuntimeDir(), QString::fromLocal8Bit(qgetenv("TMPDIR")) +
                                     QStringLiteral("/tovel-%1").arg(geteuid()));
}

TEST(RuntimeDir, RefusedWhenNotOurPrivateDirectory)
{
    const QByteArray parent = QFile::encodeName(testBaseDir()) + "/other";
    const QByteArray path = parent + "/tovel";
    const QByteArray elsewhere = parent + "/elsewhere";
    ScopedEnv xdg("XDG_RUNTIME_DIR", parent);

    struct Case
    {
        const char *what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"open to others",
         [&] {
             mkdir(path.constData(), 0700);
             // mkdir() is subject to the umask, chmod() is not, so the mode is 0755 under any
             // umask.
             chmod(path.constData(), 0755);
         }},
        {"a link to a private folder",
         [&] {
             mkdir(elsewhere.constData(), 0700);
             // The target is itself a 0700 directory, so following the link would find nothing to
             // refuse. A failed assertion leaves only this lambda, not the test.
             ASSERT_EQ(symlink(elsewhere.constData(), path.constData()), 0);
         }},
        {"a plain file",
         [&] {
             QFile f(QFile::decodeName(path));
             f.open(QIODevice::WriteOnly);
         }},
    };
    for (const Case &c : cases) {
        // The cases all use the same path, so what one leaves behind would make the next one's
        // mkdir() or symlink() fail.
        QDir(QFile::decodeName(parent)).removeRecursively();
        mkdir(parent.constData(), 0700);
        c.make();
        EXPECT_EQ(tovelRuntimeDir(), QString()) << c.what;
    }
}

TEST(CallStatus, FollowsTheFlagFile)
{
    const QString flag = tovelRuntimeDir() + QStringLiteral("/incoming-call");
    EXPECT_EQ(UTIL_GetIncomingCallStatus(), 0);
    QFile file(flag);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(UTIL_GetIncomingCallStatus(), 1);
    // Asked twice, because reading the status must not use up the flag.
    EXPECT_EQ(UTIL_GetIncomingCallStatus(), 1);
    ASSERT_TRUE(QFile::remove(flag));
    EXPECT_EQ(UTIL_GetIncomingCallStatus(), 0);
}

} // namespace
