// Runs one of the built programs as a child process and hands back what it said.
#ifndef TOVEL_TESTS_TOOLS_PROGRAMRUN_H
#define TOVEL_TESTS_TOOLS_PROGRAMRUN_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

struct ProgramRun
{
    int status = -1; // -1: it crashed, or had to be killed
    QByteArray out, err;
};

// A program that does not end within `timeoutMs` is killed.
inline ProgramRun
runProgram(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

#endif
