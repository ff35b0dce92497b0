#include "playerrequests.h"

#include "xmmsctrl.h"

namespace {

// The innermost run in progress; the event loop's thread alone makes requests.
PlayerRequestRun *currentRun = nullptr;

} // namespace

PlayerRequestRun::PlayerRequestRun(bool givenUp) : outer(currentRun), gaveUp(givenUp)
{
    currentRun = this;
}

PlayerRequestRun::~PlayerRequestRun()
{
    currentRun = outer;
}

bool playerRequestAllowed()
{
    return !currentRun || !currentRun->gaveUp;
}

void notePlayerRequestOutcome()
{
    if (currentRun && !xmms_remote_last_call_reached()) {
        currentRun->gaveUp = true;
        currentRun->stall = xmms_remote_last_call_stalled() != 0;
    }
}
