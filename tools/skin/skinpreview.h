// `tovel-skin preview DIR OUT`: the four screens of a skin drawn by the window's
// own paint code in a simulated player state, saved as player.png, settings.png,
// equalizer.png and playlists.png in OUT.
#ifndef TOVEL_TOOLS_SKIN_SKINPREVIEW_H
#define TOVEL_TOOLS_SKIN_SKINPREVIEW_H

// Exit status: 0 written, 1 OUT not writable, 2 DIR is no skin. Builds the
// application object itself, so it must run before any other Qt or GLib use.
int previewSkin(int argc, char **argv, const char *skinDir, const char *outDir);

#endif
