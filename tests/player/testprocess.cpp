// Each test process has a TMPDIR of its own, set before the first GLib call (GLib
// keeps it), so that parallel runs never share a socket path.
#include "testmain.h"

const TestProcess testProcess = {"tovel-player"};
