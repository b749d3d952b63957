#!/usr/bin/env bash
# Time and peak memory of the DXL export against dump, over databases converted from
# generated messages: one of ORVANE_BENCH_COUNT messages (default 20000) and one of a
# tenth of them, so a memory that grows with the number of documents shows.
# Each database is made twice, with text bodies and with HTML bodies (--html).
# Last, the peak memory of dxl for one message with an attachment of
# ORVANE_BENCH_ATTACHMENT_MB (default 60) megabytes, against the attachment's size.
#
#   bench/dxl_export.sh
#
# Environment: ORVANE_BENCH_BUILD_DIR (default build-bench), ORVANE_BENCH_COUNT,
# ORVANE_BENCH_SEED (default 1), ORVANE_BENCH_JOBS (default 2), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}
count=${ORVANE_BENCH_COUNT:-20000}
seed=${ORVANE_BENCH_SEED:-1}
jobs=${ORVANE_BENCH_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target orvane-bench-gen orvane-eml2nsf-cli orvane_sample_nsf
cli=$build/bin/orvane-eml2nsf-cli

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-dxl-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# "<seconds> s wall, <seconds> s CPU, <MB> MB peak" of a command whose output is thrown
# away (CPU time: user and system, less disturbed by other work on the machine)
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null
  read -r seconds user system kilobytes <"$work/time"
  echo "$seconds s wall, $(echo "$user + $system" | bc) s CPU, $((kilobytes / 1024)) MB peak"
}

for n in $((count / 10)) "$count"; do
  "$build/bin/orvane-bench-gen" "$work/corpus-$n" --count "$n" --seed "$seed" >/dev/null
  for mode in text html; do
    flags=()
    [[ $mode == html ]] && flags=(--html)
    mkdir -p "$work/db-$n-$mode"
    "$cli" convert "$work/corpus-$n" --new "$work/db-$n-$mode" "${flags[@]}" >/dev/null
    database=$(ls "$work"/db-"$n"-"$mode"/EML2NSFConversion_*/output.nsf)
    echo "== $n messages, $mode bodies ($(du -m "$database" | cut -f1) MB database)"
    echo "dump: $(measure "$cli" dump "$database")"
    echo "dxl:  $(measure "$cli" dxl "$database" "$work/dxl-$n-$mode")  ($(du -sm "$work/dxl-$n-$mode" | cut -f1) MB of DXL)"
    rm -rf "$work/dxl-$n-$mode"
  done
  rm -rf "$work/corpus-$n"
done

mb=${ORVANE_BENCH_ATTACHMENT_MB:-60}
mkdir -p "$work/big"
{
  printf 'From: a@example.org\r\nTo: b@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n'
  printf '<p>one large attachment</p>\r\n--b\r\nContent-Type: application/octet-stream; name="big.bin"\r\n'
  printf 'Content-Transfer-Encoding: base64\r\n\r\n'
  head -c "$((mb * 1024 * 1024))" /dev/urandom | base64 -w 76 | sed 's/$/\r/'
  printf '\r\n--b--\r\n'
} >"$work/big/big.eml"
for mode in text html; do
  flags=()
  [[ $mode == html ]] && flags=(--html)
  mkdir -p "$work/db-big-$mode"
  "$cli" convert "$work/big" --new "$work/db-big-$mode" "${flags[@]}" >/dev/null
  database=$(ls "$work"/db-big-"$mode"/EML2NSFConversion_*/output.nsf)
  echo "== one message with a $mb MB attachment, $mode body"
  echo "dxl:  $(measure "$cli" dxl "$database" "$work/dxl-big-$mode")"
  rm -rf "$work/dxl-big-$mode"
done
