#!/usr/bin/env bash
# Prints how many of the given build jobs the memory holds when each links an instrumented executable
# of most of the engine (about 3 GiB a link): more at once and the kernel kills links.
# Argument: the jobs wanted.
set -euo pipefail
LINK_KIB=$((3 * 1024 * 1024))
jobs=$1
memory_jobs=$(($(awk '/MemAvailable/ {print $2}' /proc/meminfo) / LINK_KIB))
[ "$memory_jobs" -lt 1 ] && memory_jobs=1
[ "$jobs" -gt "$memory_jobs" ] && jobs=$memory_jobs
echo "$jobs"
