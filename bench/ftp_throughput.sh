#!/usr/bin/env bash
# Download and upload speed of ravelo-ftp against curl in active mode, both
# talking to the same pyftpdlib server on loopback, taking turns.
# Usage: bench/ftp_throughput.sh [RAVELO_FTP] [SIZE_MB] [ROUNDS]
# (defaults: build/release/app/ravelo-ftp, 500, 5). Prints MB/s and the ratio
# ravelo-ftp / curl for each direction.
set -euo pipefail
cd "$(dirname "$0")/.."
ravelo_ftp=${1:-build/release/app/ravelo-ftp}
size_mb=${2:-500}
rounds=${3:-5}
[ -x "$ravelo_ftp" ] || { echo "build ravelo-ftp first (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/local"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/home/big.bin"
cp "$work/home/big.bin" "$work/local/big.bin"

user=bench
password=bench
/usr/bin/python3 tests/support/pyftpd_server.py "$work/home" "$user" "$password" > "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n1 "$work/port")
[ -n "$port" ] || { echo "the FTP server did not start" >&2; exit 1; }
url="ftp://$user:$password@127.0.0.1:$port"
export RAVELO_FTP_PASSWORD=$password

# Runs the command and prints the nanoseconds it took. Dirty pages of the
# previous run are written out first, so no run pays for another's writes.
nanoseconds() {
  local start
  sync
  start=$(date +%s%N)
  "$@" >/dev/null
  echo $(($(date +%s%N) - start))
}

# One untimed run of each first: the server's and the page cache's first-time
# costs would otherwise fall on whoever goes first.
"$ravelo_ftp" -u "$user" "127.0.0.1:$port" get big.bin "$work/local/down.bin"
rm -f "$work/local/down.bin"
curl -sS --disable-eprt --ftp-port 127.0.0.1 -o "$work/local/down.bin" "$url/big.bin"
rm -f "$work/local/down.bin"

ravelo_get=0 curl_get=0 ravelo_put=0 curl_put=0
for round in $(seq "$rounds"); do
  rg=$(nanoseconds "$ravelo_ftp" -u "$user" "127.0.0.1:$port" get big.bin "$work/local/down.bin")
  cmp -s "$work/home/big.bin" "$work/local/down.bin" || { echo "ravelo-ftp download differs" >&2; exit 1; }
  rm -f "$work/local/down.bin"
  cg=$(nanoseconds curl -sS --disable-eprt --ftp-port 127.0.0.1 -o "$work/local/down.bin" "$url/big.bin")
  rm -f "$work/local/down.bin"
  rp=$(nanoseconds "$ravelo_ftp" -u "$user" "127.0.0.1:$port" put "$work/local/big.bin" up.bin)
  cmp -s "$work/local/big.bin" "$work/home/up.bin" || { echo "ravelo-ftp upload differs" >&2; exit 1; }
  rm -f "$work/home/up.bin"
  cp=$(nanoseconds curl -sS --disable-eprt --ftp-port 127.0.0.1 -T "$work/local/big.bin" "$url/up.bin")
  rm -f "$work/home/up.bin"
  ((ravelo_get += rg, curl_get += cg, ravelo_put += rp, curl_put += cp))
  awk -v r="$round" -v a="$rg" -v b="$cg" -v c="$rp" -v d="$cp" 'BEGIN {
    printf "round %d: download %.2f s / curl %.2f s, upload %.2f s / curl %.2f s\n",
      r, a / 1e9, b / 1e9, c / 1e9, d / 1e9 }'
done

report() {
  awk -v what="$1" -v ours="$2" -v theirs="$3" -v mb="$((size_mb * rounds))" 'BEGIN {
    printf "%-9s ravelo-ftp %7.1f MB/s, curl %7.1f MB/s, ratio %.2f\n",
      what, mb / (ours / 1e9), mb / (theirs / 1e9), theirs / ours }'
}
report download: "$ravelo_get" "$curl_get"
report upload: "$ravelo_put" "$curl_put"
