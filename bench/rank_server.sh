#!/usr/bin/env bash
# Ranking server load benchmark on loopback: accepted submits and top-100 reads per second, for
# the SQLite and the Redis store, each against the same HTTP layer with bare handlers that
# answer 200 and do nothing (miro-rank-bare), printed as a ratio. Uses wrk.
#
#   bench/rank_server.sh [--short] [BUILD_DIR]      (default build/; --short: 1 s a run)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
build=build
for arg in "$@"; do
  case "$arg" in
    --short) seconds=1 ;;
    *) build=$arg ;;
  esac
done
server=$build/server/miro-rank-server
bare=$build/server/miro-rank-bare
for tool in "$server" "$bare"; do
  [ -x "$tool" ] || { echo "rank bench: build $tool first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "rank bench: wrk is missing (tools/setup.sh installs it)" >&2; exit 1; }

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

# Every request is a new player, so every submit is accepted.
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
  local id = string.format("%08x%024x", thread_id + 1, counter)
  local body = string.format('{"playerId":"%s","secret":"%064x","name":"bench","score":%d}',
                             id, counter, (counter * 7919) % 100000)
  return wrk.format("POST", "/v1/boards/0/scores", {["Content-Type"] = "application/json"}, body)
end
LUA

# Requests per second of one wrk run: 2 threads, 8 connections. Fails when any answer was not 2xx.
rate() {
  local out
  out=$(wrk -t2 -c8 -d"${seconds}s" --timeout 5s "$@")
  if grep -q "Non-2xx" <<<"$out"; then
    echo "rank bench: refused answers in: wrk $*" >&2
    echo "$out" >&2
    exit 1
  fi
  awk '/Requests\/sec/ {print $2}' <<<"$out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

start bare "$bare"
bare_post=$(rate -s "$work/submit.lua" "http://127.0.0.1:$port/")
bare_get=$(rate "http://127.0.0.1:$port/v1/boards/0/top?limit=100")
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

printf '%-26s %12s %12s %8s\n' "rank server ($seconds s runs)" "server/s" "bare/s" "ratio"
for store in sqlite redis; do
  if [ "$store" = sqlite ]; then
    args=(--db "$work/bench.db")
  else
    args=(--redis "127.0.0.1:$redis_port")
  fi
  start "$store" "$server" "${args[@]}" --player-rate 0 --address-rate 0 --read-rate 0
  submits=$(rate -s "$work/submit.lua" "http://127.0.0.1:$port/")
  reads=$(rate "http://127.0.0.1:$port/v1/boards/0/top?limit=100")
  stop
  printf '%-26s %12s %12s %8s\n' "$store accepted submits" "$submits" "$bare_post" "$(ratio "$submits" "$bare_post")"
  printf '%-26s %12s %12s %8s\n' "$store top-100 reads" "$reads" "$bare_get" "$(ratio "$reads" "$bare_get")"
done
