#!/usr/bin/env bash
# Writes the nginx site for the ranking servers (miro-rank.conf.in beside this script) to
# standard output, with your addresses and files:
#
#   server/deploy/render.sh --listen 443 --server-name rank.example.org \
#       --cert /etc/ssl/certs/rank.pem --key /etc/ssl/private/rank.key \
#       --web-root /srv/miro-run/play --upstream 10.0.0.5:8080 --upstream 10.0.0.6:8080 \
#       > /etc/nginx/conf.d/miro-rank.conf
#
# --upstream may be given any number of times (at least once): one per server process.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
listen="" name="" cert="" key="" web="" upstreams=""
while [ $# -gt 0 ]; do
  case "$1" in
    --listen) listen=$2 ;;
    --server-name) name=$2 ;;
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --web-root) web=${2%/} ;;
    --upstream) upstreams+="    server $2 max_fails=2 fail_timeout=5s;"$'\n' ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "render.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift 2
done
for pair in "listen:$listen" "server-name:$name" "cert:$cert" "key:$key" "web-root:$web" \
            "upstream:$upstreams"; do
  [ -n "${pair#*:}" ] || { echo "render.sh: --${pair%%:*} is missing (see --help)" >&2; exit 2; }
done
# Values go in as they are: no character of them may end a directive or start a new one.
for value in "$listen" "$name" "$cert" "$key" "$web"; do
  case "$value" in
    *[\;\{\}\ \"\'\$\\]*) echo "render.sh: '$value' holds a character nginx reads as syntax" >&2; exit 2 ;;
  esac
done
upstreams=${upstreams%$'\n'}
while IFS= read -r line; do
  case "$line" in
    @UPSTREAMS@) printf '%s\n' "$upstreams" ;;
    *)
      line=${line//@LISTEN@/$listen}
      line=${line//@SERVER_NAME@/$name}
      line=${line//@CERT@/$cert}
      line=${line//@KEY@/$key}
      line=${line//@WEB_ROOT@/$web}
      printf '%s\n' "$line"
      ;;
  esac
done <"$here/miro-rank.conf.in"
