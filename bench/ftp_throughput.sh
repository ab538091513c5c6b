#!/usr/bin/env bash
# Download and upload speed of ravelo-ftp against curl, both talking to the
# same pyftpdlib server on loopback, taking turns; in active mode, in passive
# mode, and in passive mode over TLS (a server with a self-signed certificate,
# accepted by its fingerprint; curl with --ssl-reqd -k).
# Usage: bench/ftp_throughput.sh [RAVELO_FTP] [SIZE_MB] [ROUNDS] [MODES]
# (defaults: build/release/app/ravelo-ftp, 200, 3, "active passive tls").
# Prints MB/s and the ratio ravelo-ftp / curl for each mode and direction.
set -euo pipefail
cd "$(dirname "$0")/.."
ravelo_ftp=${1:-build/release/app/ravelo-ftp}
size_mb=${2:-200}
rounds=${3:-3}
modes=${4:-active passive tls}
[ -x "$ravelo_ftp" ] || { echo "build ravelo-ftp first (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }

work=$(mktemp -d)
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/local" "$work/certificate"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/home/big.bin"
cp "$work/home/big.bin" "$work/local/big.bin"

user=bench
password=bench
export RAVELO_FTP_PASSWORD=$password

# Starts a server (extra arguments: its options); sets port and fingerprint.
start_server() {
  local out="$work/server.$#"
  : > "$out"
  /usr/bin/python3 tests/support/pyftpd_server.py "$work/home" "$user" "$password" 127.0.0.1 "$@" > "$out" &
  server_pids+=($!)
  for _ in $(seq 100); do [ "$(wc -l < "$out")" -ge $(( $# > 0 ? 2 : 1 )) ] && break; sleep 0.1; done
  port=$(sed -n 1p "$out")
  fingerprint=$(sed -n 2p "$out")
  [ -n "$port" ] || { echo "the FTP server did not start" >&2; exit 1; }
}

# Runs the command and prints the nanoseconds it took. Dirty pages of the
# previous run are written out first, so no run pays for another's writes.
nanoseconds() {
  local start
  sync
  start=$(date +%s%N)
  "$@" >/dev/null
  echo $(($(date +%s%N) - start))
}

# Like nanoseconds, for curl, which may fail: over TLS in passive mode curl
# opens the data connection's handshake before it sends the transfer command,
# and pyftpdlib resets such a connection (with curl 7.88 and pyftpdlib 1.5.7
# nearly always). A failed try is repeated, untimed; after three, 0.
curl_nanoseconds() {
  local start status
  for _ in 1 2 3; do
    sync
    start=$(date +%s%N)
    status=0
    "$@" >/dev/null 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      echo $(($(date +%s%N) - start))
      return
    fi
  done
  echo 0
}

report() {
  awk -v what="$1" -v ours="$2" -v theirs="$3" -v failed="$4" -v mb="$((size_mb * rounds))" 'BEGIN {
    if (failed > 0) {
      printf "%-18s ravelo-ftp %7.1f MB/s, curl failed in %d rounds\n",
        what, mb / (ours / 1e9), failed
    } else {
      printf "%-18s ravelo-ftp %7.1f MB/s, curl %7.1f MB/s, ratio %.2f\n",
        what, mb / (ours / 1e9), mb / (theirs / 1e9), theirs / ours
    }
  }'
}

start_server
plain_port=$port
start_server --tls "$work/certificate"
tls_port=$port
tls_fingerprint=$fingerprint

for mode in $modes; do
  case $mode in
    active)
      port=$plain_port
      ours=(--active --tls=off)
      theirs=(--disable-eprt --ftp-port 127.0.0.1) ;;
    passive)
      port=$plain_port
      ours=(--passive --tls=off)
      theirs=(--ftp-pasv) ;;
    tls)
      port=$tls_port
      ours=(--passive --tls=require --tls-fingerprint "$tls_fingerprint")
      theirs=(--ftp-pasv --ssl-reqd -k) ;;
    *) echo "unknown mode $mode" >&2; exit 1 ;;
  esac
  url="ftp://$user:$password@127.0.0.1:$port"
  ravelo=("$ravelo_ftp" -u "$user" "${ours[@]}" "127.0.0.1:$port")
  curl_=(curl -sS --max-time 60 "${theirs[@]}")

  # One untimed run of each first: the server's and the page cache's
  # first-time costs would otherwise fall on whoever goes first.
  "${ravelo[@]}" get big.bin "$work/local/down.bin"
  rm -f "$work/local/down.bin"
  curl_nanoseconds "${curl_[@]}" -o "$work/local/down.bin" "$url/big.bin" >/dev/null
  rm -f "$work/local/down.bin"

  ravelo_get=0 curl_get=0 ravelo_put=0 curl_put=0 curl_get_failed=0 curl_put_failed=0
  for round in $(seq "$rounds"); do
    rg=$(nanoseconds "${ravelo[@]}" get big.bin "$work/local/down.bin")
    cmp -s "$work/home/big.bin" "$work/local/down.bin" || { echo "ravelo-ftp download differs" >&2; exit 1; }
    rm -f "$work/local/down.bin"
    cg=$(curl_nanoseconds "${curl_[@]}" -o "$work/local/down.bin" "$url/big.bin")
    rm -f "$work/local/down.bin"
    rp=$(nanoseconds "${ravelo[@]}" put "$work/local/big.bin" up.bin)
    cmp -s "$work/local/big.bin" "$work/home/up.bin" || { echo "ravelo-ftp upload differs" >&2; exit 1; }
    rm -f "$work/home/up.bin"
    cp=$(curl_nanoseconds "${curl_[@]}" -T "$work/local/big.bin" "$url/up.bin")
    rm -f "$work/home/up.bin"
    : $((ravelo_get += rg, curl_get += cg, ravelo_put += rp, curl_put += cp))
    ((cg > 0)) || : $((curl_get_failed += 1))
    ((cp > 0)) || : $((curl_put_failed += 1))
    awk -v m="$mode" -v r="$round" -v a="$rg" -v b="$cg" -v c="$rp" -v d="$cp" 'BEGIN {
      printf "%s round %d: download %.2f s / curl %.2f s, upload %.2f s / curl %.2f s\n",
        m, r, a / 1e9, b / 1e9, c / 1e9, d / 1e9 }'
  done
  report "$mode download:" "$ravelo_get" "$curl_get" "$curl_get_failed"
  report "$mode upload:" "$ravelo_put" "$curl_put" "$curl_put_failed"
done
