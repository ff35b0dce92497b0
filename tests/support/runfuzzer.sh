#!/bin/sh
# Runs the reply fuzzer briefly if the clang tree has built it; otherwise reports
# the test as skipped (77). New inputs go to a scratch corpus, never to the seeds.
fuzzer=$1
seeds=$2
if [ ! -x "$fuzzer" ]; then
    echo "not built: $fuzzer (configure and build the fuzz preset)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fuzzer" -max_total_time=15 -max_len=4096 -artifact_prefix="$work/" "$work" "$seeds"
status=$?
for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
    [ -f "$crash" ] && { echo "input that failed: $crash"; od -A x -t x1 "$crash"; }
done
exit $status
