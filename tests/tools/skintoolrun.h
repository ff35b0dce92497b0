// Runs tovel-skin as a child process and hands back what it said.
#ifndef TOVEL_TESTS_TOOLS_SKINTOOLRUN_H
#define TOVEL_TESTS_TOOLS_SKINTOOLRUN_H

#include <QString>
#include <QStringList>

struct ToolRun
{
    int status = -1;
    QStringList lines; // stdout, one entry per line
    QString errors;    // stderr
};

// `environment` adds NAME=VALUE entries to this process's own. A run still going
// after `waitMs` is killed and reported as not finished.
ToolRun runSkinTool(const QStringList &arguments, const QStringList &environment = {},
                    int waitMs = 60000);

// The folder this test process works in (its working directory).
QString testRoot();

#endif
