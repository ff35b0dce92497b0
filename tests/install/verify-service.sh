#!/bin/sh
# systemd-analyze verify on the service, for the instance of a user "player", with its ExecStart
# pointing at the built tovel (the installed path need not exist here).
# verify-service.sh UNIT TOVEL SCRATCH
set -eu
unit=$1 tovel=$2 scratch=$3
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch"
sed "s|^ExecStart=.*|ExecStart=$tovel|" "$unit" > "$scratch/tovel@player.service"
out=$(systemd-analyze verify --man=no "$scratch/tovel@player.service" 2>&1) || {
    echo "$out"; exit 1; }
# verify returns 0 on some complaints; any line about the unit is one.
if echo "$out" | grep -F "tovel@" ; then exit 1; fi
grep -q '^ExecStart=' "$scratch/tovel@player.service"
