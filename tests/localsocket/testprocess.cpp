// Each test process has its own folders, so the sockets of parallel runs never meet.
#include "testmain.h"

const TestProcess testProcess = {"tovel-localsocket"};
