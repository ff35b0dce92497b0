// org.mpris.MediaPlayer2: who the player is and what it opens. It has no window
// to raise and no track list of its own to show; it can be asked to quit.
#ifndef TOVEL_PLAYER_MPRIS_ROOTINTERFACE_H
#define TOVEL_PLAYER_MPRIS_ROOTINTERFACE_H

#include "mprisinterface.h"

#include <functional>

class RootInterface : public MprisInterface
{
public:
    explicit RootInterface(std::function<void()> quit) : quit(std::move(quit)) {}

    const char *name() const override { return "org.mpris.MediaPlayer2"; }
    void call(const gchar *method, GVariant *arguments, GDBusMethodInvocation *invocation) override;
    GVariant *property(const gchar *property) override;
    std::vector<const char *> announced() const override { return {}; }

private:
    std::function<void()> quit;
};

// The URI schemes the player plays: file, and those GStreamer has a source for.
std::vector<const char *> supportedUriSchemes();

#endif
