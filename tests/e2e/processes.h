// Starting, waiting for and ending the programs an end-to-end test runs. The test
// process is a subreaper, so a program started in the background by one of its
// children (the player, through "xmms &") becomes its child too and can be waited for.
#ifndef TOVEL_TESTS_E2E_PROCESSES_H
#define TOVEL_TESTS_E2E_PROCESSES_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Makes orphaned descendants children of this process.
void becomeSubreaper();

// The environment of this process as NAME=value lines, and a copy with one
// variable set (or removed when `value` is null).
QStringList currentEnvironment();
QStringList withVariable(QStringList environment, const QString &name, const QString &value);

// Starts args[0] (looked up in PATH unless it holds a "/") in `directory` (empty:
// here) with exactly `environment`. Standard output and error go to `logPath`
// (appended) when one is given. `keepFd` stays open in the child. -1 on failure.
pid_t spawnProcess(const QStringList &args, const QStringList &environment,
                   const QString &directory, int keepFd = -1, const QString &logPath = QString());
// The same, here, with standard output into `outputFd`.
pid_t spawnWithOutput(const QStringList &args, const QStringList &environment, int outputFd);

// Waits up to `timeoutMs` for the child to end; true and its wait status if it did.
bool waitForExit(pid_t pid, int timeoutMs, int *status);

// Checks `condition` every 40 ms until it holds (true) or `timeoutMs` has passed
// (false).
bool pollUntil(int timeoutMs, const std::function<bool()> &condition);

// Runs a program to its end (at most `timeoutMs`) and returns its exit status, or
// -1 when it could not run, was killed or overran. Its standard output goes to
// `output` when one is given.
int runProcess(const QStringList &args, const QStringList &environment, QString *output = nullptr,
               int timeoutMs = 20000);

// Ends a child: SIGTERM, then SIGKILL if it lingers; always reaped.
void endProcess(pid_t pid);

// Reads from `fd` up to and including a line feed, waiting at most `timeoutMs` in
// all; the line without its feed, or an empty array when no whole line came.
QByteArray readLine(int fd, int timeoutMs);

// The processes below `root` (children, theirs, and so on), zombies included.
QList<pid_t> descendants(pid_t root);

// The kernel's name of a process: the first 15 bytes of the file name it runs
// (for "xmms", a link, that is "xmms"). Still there while it is a zombie; empty
// when there is no such process.
QString commandName(pid_t pid);

#endif
