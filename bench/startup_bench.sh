#!/usr/bin/env bash
# bench/startup_bench.sh [BUILD_DIR]: the time from the start of the launcher's process to its first
# frame, the real launcher under Xvfb (a benchmark, not a test: it prints figures and judges
# nothing). No service answers (the first frame waits for none, and no launcher update can start).
# Three starts from outside the launcher folder, taken in turn:
#   same:  the installed copy already holds the same bytes: compared, nothing written
#   none:  no data folder at all, so no self-install: the baseline
#   first: an empty data folder: the copy is written through tarn-launcher.tmp and flushed
# each with the release executable and with a copy padded to 90 MB, the size of a build with debug
# information (the bytes after the program image are never loaded, only compared and copied).
# Build it as bench/window_bench.sh says. TARN_BENCH_ROUNDS rounds (default 10) after one not
# counted.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-release}")
rounds=${TARN_BENCH_ROUNDS:-10}
export E2E_KEY="$build/demo-key.pem" E2E_LAUNCHER="$build/tarn-launcher"
export E2E_SERVICE="$build/tarn-demo-service" E2E_CLOSE_WINDOW="$build/tarn-close-window"
export E2E_DIR="$build/bench-startup"
frame_logger="$build/bench/libtarn_window_frame_log.so"
bash tools/demo_key.sh "$E2E_KEY" >/dev/null
source tests/e2e/lib.sh

e2e_begin
e2e_start_display
work=$E2E_DIR

mkdir -p "$work/small" "$work/padded"
cp "$E2E_LAUNCHER" "$work/small/tarn-launcher"
cp "$E2E_LAUNCHER" "$work/padded/tarn-launcher"
padding=$((90 * 1000 * 1000 - $(stat -c %s "$E2E_LAUNCHER")))
head -c "$padding" /dev/urandom >>"$work/padded/tarn-launcher"

# Seconds from the start of one launcher process to its first frame; the frame logger ends the
# process there. Every start shares one shader cache, so the driver's work is the same in each.
start_once() {
  local exe=$1 mode=$2 data="$work/data-$2"
  local unset=(-u XDG_DATA_HOME) settings=(MESA_SHADER_CACHE_DIR="$work/shader-cache" TARN_LAUNCHER_URL=http://127.0.0.1:9
    LD_PRELOAD="$frame_logger" TARN_FRAME_LOG="$work/frames.txt" TARN_FRAME_EXIT=1)
  case $mode in
    none) unset+=(-u LOCALAPPDATA -u HOME) ;;
    same)
      # Installed once per executable, as an earlier start would have left it.
      if ! cmp -s "$exe" "$data/tarn/launcher/tarn-launcher.exe"; then
        mkdir -p "$data/tarn/launcher"
        cp "$exe" "$data/tarn/launcher/tarn-launcher.exe"
        sync "$data/tarn/launcher/tarn-launcher.exe"
      fi
      rm -rf "$data/tarn/logs"
      settings+=(LOCALAPPDATA="$data")
      ;;
    first)
      rm -rf "$data"
      settings+=(LOCALAPPDATA="$data")
      ;;
  esac
  rm -f "$work/frames.txt"
  local started
  started=$(date +%s.%N)
  timeout 120 env "${unset[@]}" "${settings[@]}" "$exe" >"$work/launcher.out" 2>&1 || e2e_fail "the launcher did not draw ($mode)"
  [[ -s "$work/frames.txt" ]] || e2e_fail "no frame ($mode)"
  if [[ $mode != none ]] && ! cmp -s "$exe" "$data/tarn/launcher/tarn-launcher.exe"; then
    e2e_fail "the installed copy differs ($mode)"
  fi
  awk -v from="$started" 'NR == 1 { printf "%.4f\n", $1 - from }' "$work/frames.txt"
}

# min, median and max of the numbers on standard input.
spread() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'; }

for size in small padded; do
  exe="$work/$size/tarn-launcher"
  : >"$work/$size.txt"
  for round in $(seq 0 "$rounds"); do
    same=$(start_once "$exe" same)
    none=$(start_once "$exe" none)
    first=$(start_once "$exe" first)
    ((round > 0)) && echo "$same $none $first" >>"$work/$size.txt"
  done
  echo "$(numfmt --to=si "$(stat -c %s "$exe")")B executable, $rounds rounds, seconds to the first frame, median (min-max):"
  echo "  installed copy the same:  $(awk '{ print $1 }' "$work/$size.txt" | spread)"
  echo "  no data folder:           $(awk '{ print $2 }' "$work/$size.txt" | spread)"
  echo "  first start (the copy):   $(awk '{ print $3 }' "$work/$size.txt" | spread)"
  echo "  same / no data folder, pair by pair: $(awk '{ print $1 / $2 }' "$work/$size.txt" | spread)"
done
