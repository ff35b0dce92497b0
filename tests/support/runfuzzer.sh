#!/bin/sh
# Runs a fuzz target briefly if the clang tree has built it; otherwise reports the
# test as skipped (77). New inputs go to a scratch corpus, never to the seeds.
#
#   runfuzzer.sh FUZZER SEEDS [LIBFUZZER OPTION ...]
fuzzer=$1
seeds=$2
shift 2
if [ ! -x "$fuzzer" ]; then
    echo "not built: $fuzzer (configure and build the fuzz preset)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A single input that runs for seconds is a hang, even on a loaded machine.
"$fuzzer" -max_total_time=10 -timeout=10 -artifact_prefix="$work/" "$@" "$work" "$seeds"
status=$?
for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$crash" ] && { echo "input that failed: $crash"; od -A x -t x1 "$crash"; }
done
exit $status
