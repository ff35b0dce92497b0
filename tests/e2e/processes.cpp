/*
 * Starts programs with fork and execvpe, watches them by polling waitpid, and finds their
 * descendants through /proc. Every start passes through one internal routine that prepares all
 * memory before the fork and sets up descriptors after it. A pid handed to the caller has to be
 * reaped later, by waiting for it or by ending it, while the run-to-completion call reaps its own
 * child. Once a wait has succeeded, the number no longer belongs to that child and must not be
 * signalled again.
 */
#include "processes.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

void becomeSubreaper()
{
    // The flag belongs to this process and is not passed on by fork. It affects only processes
    // orphaned afterwards, so set it before starting anything.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

QStringList currentEnvironment()
{
    QStringList environment;
    for (char **entry = environ; *entry; ++entry)
        environment << QString::fromLocal8Bit(*entry);
    return environment;
}

QStringList withVariable(QStringList environment, const QString &name, const QString &value)
{
    // The "=" is part of the prefix so that setting HOME leaves HOMEPAGE=x alone. Repeated lines
    // for one name are all dropped.
    const QString prefix = name + '=';
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const QString &line) { return line.startsWith(prefix); }),
                      environment.end());
    // Null removes the variable, whereas an empty but non-null value leaves "NAME=" in the list.
    if (!value.isNull())
        environment << prefix + value;
    return environment;
}

namespace {

// The null-terminated pointer array that exec expects. `bytes` owns the text and is filled
// completely before `pointers` takes addresses into it, so the object must outlive any use of
// `pointers`.
struct CStrings
{
    explicit CStrings(const QStringList &texts)
    {
        for (const QString &text : texts)
            bytes.push_back(text.toLocal8Bit());
        for (QByteArray &b : bytes)
            pointers.push_back(b.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
};

pid_t spawn(const QStringList &args, const QStringList &environment, const QString &directory,
            int keepFd, const QString &logPath, int outputFd)
{
    // All conversions happen before the fork: another thread could hold the allocator's lock at
    // that moment, and the child would then hang on its first allocation.
    CStrings argv(args);
    CStrings envp(environment);
    const QByteArray dir = QFile::encodeName(directory);
    const QByteArray log = QFile::encodeName(logPath);

    const pid_t pid = fork();
    // Both the parent and a failed fork (-1) return here. Later failures in the child show only as
    // exit status 127.
    if (pid != 0)
        return pid;

    // The child: only async-signal-safe calls from here on.
    if (!dir.isEmpty() && chdir(dir.constData()) != 0)
        _exit(127);
    if (!log.isEmpty()) {
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    // Comes after the log, so `outputFd` wins for standard output. The duplicate does not inherit
    // close-on-exec, which lets a pipe made with O_CLOEXEC survive here.
    if (outputFd >= 0)
        dup2(outputFd, 1);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        dup2(devNull, 0);
    // Keeps the program from holding the test's pipes and sockets open. The flags of `keepFd` are
    // untouched, so it must not be close-on-exec.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd)
            close(fd);
    }
    // In glibc the search uses the PATH of this process, not the one in `envp`. The call returns
    // only on failure.
    execvpe(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
    _exit(127);
}

} // namespace

pid_t spawnProcess(const QStringList &args, const QStringList &environment,
                   const QString &directory, int keepFd, const QString &logPath)
{
    return spawn(args, environment, directory, keepFd, logPath, -1);
}

pid_t spawnWithOutput(const QStringList &args, const QStringList &environment, int outputFd)
{
    return spawn(args, environment, QString(), -1, QString(), outputFd);
}

bool waitForExit(pid_t pid, int timeoutMs, int *status)
{
    // Counts sleeps, not clock time: with 25 the child is checked at 0, 10, 20 and 30, then given
    // up. A timeout of 0 checks once. A negative result, such as for a pid that is no child or was
    // already reaped, ends the wait at once.
    for (int waited = 0;; waited += 10) {
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 || waited >= timeoutMs)
            return false;
        usleep(10 * 1000);
    }
}

int runProcess(const QStringList &args, const QStringList &environment, QString *output,
               int timeoutMs)
{
    int fds[2] = {-1, -1};
    if (output && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = spawn(args, environment, QString(), -1, QString(), output ? fds[1] : -1);
    if (output)
        close(fds[1]);
    if (pid < 0) {
        if (output)
            close(fds[0]);
        return -1;
    }
    if (output) {
        // The programs run here print a few lines at most, well within a pipe's
        // buffer, so reading after the end cannot dead-lock.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    QByteArray text;
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        // Emptying the pipe on each pass also lets a program go on that has filled it.
        if (output) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
                text.append(buffer, n);
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        usleep(10 * 1000);
    }
    if (output) {
        char buffer[4096];
        ssize_t n;
        // Picks up what was written between the last read and the exit.
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        close(fds[0]);
        *output = QString::fromLocal8Bit(text);
    }
    if (!ended) {
        endProcess(pid);
        return -1;
    }
    // Death by a signal gives -1. A program that execvpe could not start gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void endProcess(pid_t pid)
{
    int status;
    // Reaps a child that has already ended without signalling it. `pid` must be positive, because
    // kill(-1) would reach every process this user may signal.
    if (waitpid(pid, &status, WNOHANG) == pid)
        return;
    kill(pid, SIGTERM);
    if (waitForExit(pid, 3000, &status))
        return;
    kill(pid, SIGKILL);
    // Can block without a limit, since SIGKILL cannot be caught or ignored.
    waitpid(pid, &status, 0);
}

bool pollUntil(int timeoutMs, const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once, and once more after
    // the last sleep.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        usleep(40 * 1000);
    }
    return true;
}

QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    pollfd reader{fd, POLLIN, 0};
    QDeadlineTimer deadline(timeoutMs);
    // Passing the remaining time makes the limit cover the whole line rather than each byte.
    while (poll(&reader, 1, int(deadline.remainingTime())) > 0) {
        char c;
        // One byte at a time, so that nothing behind the line feed is consumed and the next call
        // starts there.
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line.append(c);
    }
    return QByteArray();
}

namespace {

// "pid (name) state ppid ...": the name may hold blanks and parentheses.
bool readStat(pid_t pid, QByteArray *name, pid_t *parent)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int nameStart = line.indexOf('(');
    // For "42 (my (x)) S 7" the last ")" is at 10, so the name is "my (x)" and the fields from 12
    // on are "S" and "7", the parent.
    const int nameEnd = line.lastIndexOf(')');
    if (nameStart < 0 || nameEnd < nameStart)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    if (fields.size() < 2)
        return false;
    if (name)
        *name = line.mid(nameStart + 1, nameEnd - nameStart - 1);
    if (parent)
        *parent = fields[1].toInt();
    return true;
}

} // namespace

QList<pid_t> descendants(pid_t root)
{
    QMultiHash<pid_t, pid_t> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        pid_t parent = 0;
        // A process may vanish between the listing and this read; it is then left out.
        if (isNumber && readStat(pid, nullptr, &parent))
            children.insert(parent, pid);
    }
    QList<pid_t> found = children.values(root);
    // The list grows while it is walked, hence the index. If 10 has children 11 and 12, and 11 has
    // 13, then 13 is appended when 11 is visited. The root itself is not included.
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.values(found[i]);
    return found;
}

QString commandName(pid_t pid)
{
    QByteArray name;
    return readStat(pid, &name, nullptr) ? QString::fromLocal8Bit(name) : QString();
}
