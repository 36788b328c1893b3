#!/usr/bin/env bash
# Ranking server benchmark on loopback, in one run:
#  1. load: requests per second and the median and 99th percentile latency of top-100 reads (a
#     board's first page, which a server answers again until a submit changes it), of a player's
#     rank (a read no cache answers) and of accepted submits at 1, 16, 64 and 256 connections,
#     for the SQLite store, the Redis store and miro-rank-bare (the same HTTP layer, a handler that answers 200 and does nothing), with
#     each store's rate as a share of the bare handler's (wrk);
#  2. what a board's size costs: a low score's submit, a rank, the entries around a player, a
#     deep page and a search at 10k and 100k entries (and 1M), in the store alone
#     (miro-rank-cost).
#
#   bench/rank_server.sh [--short] [--sizes N,N,..] [BUILD_DIR]
#     (default build/; 5 s a load run, sizes 10000,100000,1000000; --short: 1 s a run and
#      sizes 10000,100000, as tools/test.sh runs it)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=5
sizes=10000,100000,1000000
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --short) seconds=1; sizes=10000,100000 ;;
    --sizes) sizes=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
server=$build/server/miro-rank-server
bare=$build/server/miro-rank-bare
cost=$build/server/miro-rank-cost
for tool in "$server" "$bare" "$cost"; do
  [ -x "$tool" ] || { echo "rank bench: build $tool first" >&2; exit 1; }
done
for needed in wrk curl; do
  command -v "$needed" >/dev/null || { echo "rank bench: $needed is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/miro-rank-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a program that writes its port to $work/$1.port, and sets $port to it.
start() {
  local name=$1
  shift
  rm -f "$work/$name.port"
  "$@" --port 0 --port-file "$work/$name.port" >"$work/$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 500); do
    if [ -s "$work/$name.port" ]; then port=$(cat "$work/$name.port"); return; fi
    sleep 0.01
  done
  echo "rank bench: $name did not start" >&2
  cat "$work/$name.log" >&2
  exit 1
}

stop() { kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'; }

# Every request is a new player, so every submit is accepted; each wrk thread and each run
# (RUN_ID) has players of its own.
cat >"$work/submit.lua" <<'LUA'
local counter = 0
local thread_id = 0
local threads = 0
function setup(thread)
  thread:set("tid", threads)
  threads = threads + 1
end
function init()
  thread_id = tid
end
function request()
  counter = counter + 1
  local id = string.format("%04x%04x%024x", tonumber(os.getenv("RUN_ID")), thread_id + 1, counter)
  local body = string.format('{"playerId":"%s","secret":"%064x","name":"bench","score":%d}',
                             id, counter, (counter * 7919) % 100000)
  return wrk.format("POST", "/v1/boards/0/scores", {["Content-Type"] = "application/json"}, body)
end
LUA

run_id=0
# One wrk run at $1 connections; prints "rate p50_ms p99_ms". Fails when any answer was not 2xx.
measure() {
  local connections=$1
  shift
  local threads=$((connections < 4 ? connections : 4))
  local out
  run_id=$((run_id + 1))
  out=$(RUN_ID=$run_id wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 5s --latency "$@")
  if grep -q "Non-2xx\|Socket errors: connect [1-9]\|timeout [1-9]" <<<"$out"; then
    echo "rank bench: refused or failed answers in: wrk -c$connections $*" >&2
    echo "$out" >&2
    exit 1
  fi
  awk '
    function ms(v) {
      if (v ~ /us$/) return v / 1000
      if (v ~ /ms$/) return v + 0
      if (v ~ /s$/) return v * 1000
      return v
    }
    /Requests\/sec/ { rate = $2 }
    $1 == "50%" { p50 = ms($2) }
    $1 == "99%" { p99 = ms($2) }
    END { printf "%.0f %.2f %.2f\n", rate, p50, p99 }' <<<"$out"
}

levels=(1 16 64 256)
declare -A result
kinds=(top100 rank submit)
# The player whose rank is read: on the board before the runs.
ranked=00000000000000000000000000000abc
load() {
  local target=$1 url="http://127.0.0.1:$port"
  curl -s -o /dev/null -X POST -H 'Content-Type: application/json' \
    -d "{\"playerId\":\"$ranked\",\"secret\":\"$(printf '%064d' 7)\",\"name\":\"ranked\",\"score\":50000}" \
    "$url/v1/boards/0/scores"
  for c in "${levels[@]}"; do
    result[$target,top100,$c]=$(measure "$c" "$url/v1/boards/0/top?limit=100")
    result[$target,rank,$c]=$(measure "$c" "$url/v1/boards/0/players/$ranked")
    result[$target,submit,$c]=$(measure "$c" -s "$work/submit.lua" "$url/")
  done
}

start bare "$bare"
load bare
stop

redis_port=""
for _ in 1 2 3 4 5; do
  candidate=$((20000 + RANDOM % 40000))
  redis-server --port "$candidate" --bind 127.0.0.1 --save "" --appendonly no \
    --dir "$work" --daemonize no --loglevel warning >"$work/redis.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    if redis-cli -p "$candidate" ping 2>/dev/null | grep -q PONG; then redis_port=$candidate; break; fi
    sleep 0.01
  done
  [ -n "$redis_port" ] && break
  stop
done
[ -n "$redis_port" ] || { echo "rank bench: redis-server did not start" >&2; exit 1; }

# The stores and the HTTP layer under load: scores ranked as sent (what verifying a run costs is
# bench/verified_submits.sh's figure).
limits=(--player-rate 0 --address-rate 0 --read-rate 0 --max-connections-per-address 100000
  --verify no)
start sqlite "$server" --db "$work/load.db" "${limits[@]}"
load sqlite
stop
start redis "$server" --redis "127.0.0.1:$redis_port" "${limits[@]}"
load redis
stop
redis-cli -p "$redis_port" flushall >/dev/null

echo "rank server under load ($seconds s a run; SQLite with --sync full, Redis without persistence)"
printf '%-8s %-7s %6s %10s %9s %9s %9s\n' store request conns "req/s" "p50 ms" "p99 ms" "of bare"
for target in bare sqlite redis; do
  for kind in "${kinds[@]}"; do
    for c in "${levels[@]}"; do
      read -r rate p50 p99 <<<"${result[$target,$kind,$c]}"
      read -r bare_rate _ _ <<<"${result[bare,$kind,$c]}"
      share=$(awk -v a="$rate" -v b="$bare_rate" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
      printf '%-8s %-7s %6s %10s %9s %9s %9s\n' "$target" "$kind" "$c" "$rate" "$p50" "$p99" "$share"
    done
  done
done

echo
echo "what a board's size costs, in the store alone (SQLite with --sync normal)"
"$cost" --db "$work/cost.db" --entries "$sizes" --samples 200 2>/dev/null
"$cost" --redis "127.0.0.1:$redis_port" --entries "$sizes" --samples 200 2>/dev/null | tail -n +2
