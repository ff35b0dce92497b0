// Shared by the platform tests: the isolated directories of testprocess.cpp,
// and waiting on the event loop for something to happen.
#ifndef TOVEL_TESTS_PLATFORM_TESTSUPPORT_H
#define TOVEL_TESTS_PLATFORM_TESTSUPPORT_H

#include <QByteArray>
#include <QString>
#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

// The process's own scratch directory (also its working directory).
QString testBaseDir();

// Runs the event loop until `done` is true or a generous bound has passed (the
// bound only keeps a broken test from hanging); returns `done()`.
bool waitFor(const std::function<bool()> &done, int boundMs = 5000);

// Runs the event loop for a few rounds, so that anything already readable has
// been handled.
void settleEvents();

// Child-process mode of the test binary ("--x11-probe NAME ..."): shows a main
// widget on the X server in DISPLAY, runs the named case on it and prints what the
// widget got; exits 1 when the case could not run.
int runX11Probe(int argc, char **argv);

#endif
