#!/usr/bin/env bash
# What keeping a run's record and replaying it cost, in CPU seconds (user + system), on the outer
# Solar System of ../shared/references/rebound for 10,000 years in 100 advance calls (ias15 unless
# another integrator is named; further flags, such as --megno, go to every gravity run):
#   recording: gravity --archive against the same run without it;
#   seeking:   replay of the run's latest moment against the run that wrote the archive;
# both less a run that only starts. Three rounds; the medians are printed.
# usage: bench/timeline_cost.sh [VANTOREL_CLI [INTEGRATOR [FLAG...]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/vantorel-cli}
integrator=${2:-ias15}
flags=("${@:3}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/../shared/references/rebound/gen_systems.py" "$work" "$root/systems/solar_system.json" ias15 >/dev/null
input=$work/outer_ss.json
# 10,000 Julian years in 100 calls.
step=$(python3 -c 'print(repr(10000 * 365.25 * 86400 / 100))')
cpu() { # CPU seconds of one command, its output dropped: perf's task clock over 10 runs when
        # perf is there, else getrusage of one run (noisier on a loaded machine)
  if command -v perf >/dev/null 2>&1; then
    perf stat -r 10 -x, -e task-clock -o "$work/perf" "$@" >/dev/null
    awk -F, '$3 == "task-clock" { print $1 / 1000 }' "$work/perf"
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(usage.ru_utime + usage.ru_stime)' "$@"
  fi
}
median() { sort -g | sed -n 2p; }
start=() plain=() recorded=() replayed=()
for round in 1 2 3; do
  start+=("$(cpu "$cli" gravity "$input" --advance "$step" --calls 0 --integrator "$integrator" "${flags[@]}")")
  plain+=("$(cpu "$cli" gravity "$input" --advance "$step" --calls 100 --integrator "$integrator" "${flags[@]}")")
  recorded+=("$(cpu "$cli" gravity "$input" --advance "$step" --calls 100 --integrator "$integrator" "${flags[@]}" --archive "$work/run.h5")")
  last=$("$cli" gravity "$input" --advance "$step" --calls 100 --integrator "$integrator" "${flags[@]}" | sed -n 101p |
         python3 -c 'import json, sys; print(repr(json.loads(sys.stdin.read())["simulated_seconds"]))')
  replayed+=("$(cpu "$cli" replay "$work/run.h5" --at "$last")")
done
s=$(printf '%s\n' "${start[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
r=$(printf '%s\n' "${recorded[@]}" | median)
q=$(printf '%s\n' "${replayed[@]}" | median)
size=$(stat -c %s "$work/run.h5")
awk -v s="$s" -v p="$p" -v r="$r" -v q="$q" -v size="$size" 'BEGIN {
  printf "start only %.4f s, run %.4f s, run with --archive %.4f s, replay of the last moment %.4f s\n", s, p, r, q
  printf "recording: %.2f %% of the run (target <= 5 %%)\n", 100 * (r - p) / (p - s)
  printf "seeking:   %.2f %% of the run that wrote the archive (target <= 5 %%)\n", 100 * (q - s) / (r - s)
  printf "archive: %d bytes for 102 keyframes of 5 bodies\n", size
}'
