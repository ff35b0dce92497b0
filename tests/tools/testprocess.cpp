// One private world per test process: working directory, TMPDIR (read once by
// GLib, so set before anything asks it), runtime directory and music root.
#include "testmain.h"

#include <QApplication>

const TestProcess testProcess = {"tovel-skintool", TestProcess::WorkingDir::Base,
                                 TestProcess::Offscreen, runInside<QApplication>};
