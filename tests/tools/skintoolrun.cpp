/*
 * Runs the program named by the TOVEL_SKIN_TOOL macro to its end and turns its exit code and both
 * outputs into one result. A run that fails to start, crashes or overstays its time keeps the
 * status of -1 and gives a fixed message in place of its output.
 */
#include "skintoolrun.h"

#include <QDir>
#include <QProcess>

ToolRun runSkinTool(const QStringList &arguments, const QStringList &environment, int waitMs)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Only the first '=' splits an entry, so "A=b=c" sets A to "b=c".
    for (const QString &entry : environment)
        variables.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(TOVEL_SKIN_TOOL), arguments);
    ToolRun run;
    if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Waits for the killed child to be gone before `process` is destroyed.
        process.waitForFinished();
        run.errors = QStringLiteral("tovel-skin did not finish normally");
        return run;
    }
    run.status = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString testRoot()
{
    return QDir::currentPath();
}
