#!/usr/bin/env bash
# Verified submits: how many submits a second the ranking server ranks when every one carries the
# replay of a real run that its verifiers play again (SQLite store, loopback), and the median and
# 99th percentile time a submit waits for its verdict. The run is the longest of eight runs of the
# demo's autopilot that end within --run-seconds; each submit is a new player sending that run.
#
#   bench/verified_submits.sh [--verifiers N] [--connections N] [--seconds S] [--run-seconds S]
#                             [BUILD_DIR]
#     (default build/; 4 verifiers, 8 connections, 10 s of load, a run of up to 300 s)
set -euo pipefail
cd "$(dirname "$0")/.."

verifiers=4
connections=8
seconds=10
run_seconds=300
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --verifiers) verifiers=$2; shift ;;
    --connections) connections=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --run-seconds) run_seconds=$2; shift ;;
    -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
    *) build=$1 ;;
  esac
  shift
done
server=$build/server/miro-rank-server
verifier=$build/server/miro-verifier
game=$build/src/miro-run
for tool in "$server" "$verifier" "$game"; do
  [ -x "$tool" ] || { echo "verified submits bench: build $tool first" >&2; exit 1; }
done
for needed in wrk curl base64; do
  command -v "$needed" >/dev/null || { echo "verified submits bench: $needed is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/miro-verified-bench.XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A finished run: the longest of the demo's runs from seeds 1 to 8 that come to their game over
# within the time given.
run=$work/run.mrr
frames=0
for seed in 1 2 3 4 5 6 7 8; do
  "$game" --headless --data-dir "$work/data" --scene ingameDemoScene --seed "$seed" \
    --frames $((run_seconds * 60)) --record "$work/seed.mrr" >/dev/null 2>&1
  found=$("$game" --verify "$work/seed.mrr" 2>/dev/null || true)
  grep -q '"finished":true' <<<"$found" && grep -q '"reproduced":true' <<<"$found" || continue
  length=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' <<<"$found")
  if [ "$length" -gt "$frames" ]; then
    frames=$length
    verdict=$found
    cp "$work/seed.mrr" "$run"
  fi
done
[ "$frames" -gt 0 ] || { echo "verified submits bench: no demo run ended within $run_seconds s" >&2; exit 1; }
score=$(sed -n 's/.*"score":\([0-9]*\).*/\1/p' <<<"$verdict")
base64 -w0 "$run" >"$work/replay.b64"

rm -f "$work/server.port"
"$server" --db "$work/verified.db" --content assets --verifier "$verifier" --verifiers "$verifiers" \
  --verify-queue 1024 --player-rate 0 --address-rate 0 --read-rate 0 \
  --max-connections-per-address 100000 --port 0 --port-file "$work/server.port" \
  >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 500); do
  [ -s "$work/server.port" ] && break
  sleep 0.01
done
[ -s "$work/server.port" ] || { echo "verified submits bench: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$work/server.port")"

# Every request is a new player sending the run; each wrk thread has players of its own. At the
# end: the rate, the median and 99th percentile wait, and how many answers were not 200.
cat >"$work/submit.lua" <<LUA
local replay = io.open("$work/replay.b64"):read("*a")
local made = 0
local sent = 0
function setup(thread)
  made = made + 1
  thread:set("prefix", made)
end
function request()
  sent = sent + 1
  local id = string.format("%08x%024x", prefix, sent)
  local body = string.format('{"playerId":"%s","secret":"%064x","name":"bench","score":$score,"replay":"%s"}',
                             id, sent, replay)
  return wrk.format("POST", "/v1/boards/0/scores", {["Content-Type"] = "application/json"}, body)
end
function done(summary, latency, requests)
  local failed = summary.errors.status + summary.errors.connect + summary.errors.read +
                 summary.errors.write + summary.errors.timeout
  io.write(string.format("figures %.1f %.1f %.1f %d\n", summary.requests / (summary.duration / 1e6),
                         latency:percentile(50) / 1000, latency:percentile(99) / 1000, failed))
end
LUA

# One submit first: the run must be ranked, or the figures would be of refusals.
first=$(curl -s -X POST -H 'Content-Type: application/json' \
  -d "{\"playerId\":\"$(printf '%032x' 1)\",\"secret\":\"$(printf '%064x' 1)\",\"name\":\"bench\",\"score\":$score,\"replay\":\"$(cat "$work/replay.b64")\"}" \
  "$url/v1/boards/0/scores")
grep -q '"rank"' <<<"$first" || { echo "verified submits bench: the run was not ranked: $first" >&2; exit 1; }

threads=$((connections < 4 ? connections : 4))
out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 30s -s "$work/submit.lua" "$url/")
read -r rate p50 p99 failed <<<"$(sed -n 's/^figures //p' <<<"$out")"
if [ "${failed:-1}" != 0 ]; then
  echo "verified submits bench: refused or failed answers:" >&2
  echo "$out" >&2
  exit 1
fi
echo "verified submits: a run of $frames frames ($((frames / 60)) s, score $score, $(stat -c %s "$run") bytes), $verifiers verifiers, $connections connections"
printf '%12s %10s %10s %14s\n' "submits/s" "p50 ms" "p99 ms" "play s/s"
printf '%12s %10s %10s %14s\n' "$rate" "$p50" "$p99" "$(awk -v r="$rate" -v f="$frames" 'BEGIN { printf "%.0f", r * f / 60 }')"
