#!/usr/bin/env bash
# Many small files: COUNT files of 4 KB uploaded with `ravelo-cli upload-fresh`
# into a remote folder already holding COUNT files, against curl uploading the
# same files over one connection (curl -T "{a,b,...}"), both talking to
# pyftpdlib on loopback. In active mode, passive mode and passive over TLS;
# each "before" (the server hides MLST, MDTM and SIZE, so one file's
# information comes from listing its folder) and "after" (as served).
# Usage: bench/small_files.sh [RAVELO_CLI] [COUNT] [MODES]
# (defaults: build/release/app/ravelo-cli, 1000, "active passive tls").
# Prints both times and the ratio curl time / ravelo-cli time (1.0: as fast
# as curl; the goal is at least 0.5).
set -euo pipefail
cd "$(dirname "$0")/.."
ravelo_cli=${1:-build/release/app/ravelo-cli}
count=${2:-1000}
modes=${3:-active passive tls}
[ -x "$ravelo_cli" ] || { echo "build ravelo-cli first (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
ravelo_cli=$(realpath "$ravelo_cli")

work=$(mktemp -d)
server_pids=()
cleanup() {
  # pyftpdlib may linger over its connections on SIGTERM.
  for pid in "${server_pids[@]}"; do kill -KILL "$pid" 2>/dev/null && { wait "$pid"; } 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/files" "$work/certificate" "$work/config"
export XDG_CONFIG_HOME=$work/config
user=bench
password=bench
export RAVELO_PASSWORD=$password

# The files to upload, and the names curl globs over.
head -c 4096 /dev/urandom > "$work/block"
names=()
for i in $(seq -w "$count"); do
  cp "$work/block" "$work/files/new-$i.html"
  names+=("new-$i.html")
done
glob=$(IFS=,; echo "{${names[*]}}")

# Starts a server (extra arguments: its options); sets port and fingerprint.
start_server() {
  local out="$work/server.${#server_pids[@]}"
  : > "$out"
  /usr/bin/python3 tests/support/pyftpd_server.py "$work/home" "$user" "$password" 127.0.0.1 "$@" > "$out" &
  server_pids+=($!)
  local lines=1
  [[ " $* " == *" --tls "* ]] && lines=2
  for _ in $(seq 100); do [ "$(wc -l < "$out")" -ge "$lines" ] && break; sleep 0.1; done
  port=$(sed -n 1p "$out")
  fingerprint=$(sed -n 2p "$out")
  [ -n "$port" ] || { echo "the FTP server did not start" >&2; exit 1; }
}

# A remote folder holding COUNT files of its own.
fill_remote() {
  rm -rf "$work/home/$1"
  mkdir -p "$work/home/$1"
  for i in $(seq -w "$count"); do cp "$work/block" "$work/home/$1/old-$i.html"; done
}

# Checks that the folder holds both sets.
check_remote() {
  local got
  got=$(find "$work/home/$1" -type f | wc -l)
  [ "$got" -eq $((2 * count)) ] || { echo "$2: $got files in $1, not $((2 * count))" >&2; exit 1; }
}

# Runs the command and prints the nanoseconds it took, 0 when it failed.
nanoseconds() {
  local start status=0
  sync
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/error" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "  $1 failed ($status): $(tail -n 2 "$work/error" | tr '\n' ' ')" >&2
    echo 0
    return
  fi
  echo $(($(date +%s%N) - start))
}

start_server
plain_port=$port
start_server --hide MLST,MDTM,SIZE
plain_hidden_port=$port
start_server --tls "$work/certificate"
tls_port=$port
tls_fingerprint=$fingerprint
start_server --tls "$work/certificate" --hide MLST,MDTM,SIZE
tls_hidden_port=$port
tls_hidden_fingerprint=$fingerprint

for mode in $modes; do
  case $mode in
    active)
      ports=("$plain_port" "$plain_hidden_port") fingerprints=("" "")
      ours=(--active --tls=off)
      theirs=(--disable-eprt --ftp-port 127.0.0.1) ;;
    passive)
      ports=("$plain_port" "$plain_hidden_port") fingerprints=("" "")
      ours=(--passive --tls=off)
      theirs=(--ftp-pasv) ;;
    tls)
      ports=("$tls_port" "$tls_hidden_port") fingerprints=("$tls_fingerprint" "$tls_hidden_fingerprint")
      ours=(--passive --tls=require)
      theirs=(--ftp-pasv --ssl-reqd -k) ;;
    *) echo "unknown mode $mode" >&2; exit 1 ;;
  esac

  # curl: one connection, every file in turn.
  fill_remote curl
  curl_ns=$(nanoseconds curl -sS --max-time 600 "${theirs[@]}" -T "$work/files/$glob" \
    "ftp://$user:$password@127.0.0.1:${ports[0]}/curl/")
  ((curl_ns == 0)) || check_remote curl "curl $mode"

  for variant in 0 1; do
    label=$([ "$variant" -eq 1 ] && echo before || echo after)
    fill_remote www
    site="$work/site-$mode-$label"
    rm -rf "$site"
    "$ravelo_cli" new "$site/site.rvlp" --host "127.0.0.1:${ports[$variant]}" --login "$user" \
      --remote www "${ours[@]}" >/dev/null
    [ -z "${fingerprints[$variant]}" ] || "$ravelo_cli" trust "$site/site.rvlp" "${fingerprints[$variant]}"
    cp "$work/files/"* "$site/"
    ravelo_ns=$(nanoseconds "$ravelo_cli" upload-fresh "$site/site.rvlp")
    ((ravelo_ns == 0)) || check_remote www "ravelo-cli $mode $label"
    awk -v what="$mode $label:" -v ours="$ravelo_ns" -v theirs="$curl_ns" -v n="$count" 'BEGIN {
      a = (ours > 0) ? sprintf("%.2f s", ours / 1e9) : "failed"
      b = (theirs > 0) ? sprintf("%.2f s", theirs / 1e9) : "failed"
      r = (ours > 0 && theirs > 0) ? sprintf("%.2f", theirs / ours) : "-"
      printf "%-16s %d files: ravelo-cli %s, curl %s, ratio %s\n", what, n, a, b, r }'
  done
done
