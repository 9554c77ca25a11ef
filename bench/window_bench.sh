#!/usr/bin/env bash
# bench/window_bench.sh [BUILD_DIR]: the window's benchmarks, the real launcher under Xvfb against
# the demo service (a benchmark, not a test: it prints figures and judges nothing).
#   idle:    the game installed and nothing to do; CPU time and frames over 10 seconds, and the
#            resident memory at its end.
#   install: a 1 GiB build of 64 files; frames per second while it installs, and its wall time
#            against the same install by the worker without a window (tarn_install_child, the
#            process that the install job benchmark measures).
# Build it in release, trusting the demo service's key:
#   key=$(bash tools/demo_key.sh build-release/demo-key.pem)
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF \
#     -DBUILD_TESTING=OFF -DTARN_SERVICE_PUBLIC_KEY="$key"
#   cmake --build build-release
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-release}")
rounds=${TARN_BENCH_ROUNDS:-3}
export E2E_KEY="$build/demo-key.pem" E2E_LAUNCHER="$build/tarn-launcher"
export E2E_SERVICE="$build/tarn-demo-service" E2E_CLOSE_WINDOW="$build/tarn-close-window"
export E2E_WAIT_S=600
public_key=$(bash tools/demo_key.sh "$E2E_KEY")
source tests/e2e/lib.sh
frame_logger="$build/bench/libtarn_window_frame_log.so"

# CPU time (user + system) of a process so far, in milliseconds.
cpu_ms() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
}

log_time() { # the time of the first log line matching $1, as seconds since 1970
  local line
  line=$(grep -hE -- "$1" "$E2E_DIR"/data/tarn/logs/launcher.*.log | head -n 1)
  date -d "${line%% *}" +%s.%N
}

frames_between() { awk -v from="$1" -v to="$2" '$1 >= from && $1 <= to { n++ } END { print n + 0 }' "$TARN_FRAME_LOG"; }

start_measured_launcher() {
  export TARN_FRAME_LOG="$E2E_DIR/frames.txt"
  LD_PRELOAD="$frame_logger" e2e_start_launcher
}

echo "idle window, 10 s:"
E2E_DIR="$build/bench-window/idle"
e2e_begin
e2e_start_display
e2e_start_service
start_measured_launcher
e2e_wait_log "session opened"
e2e_click_until "job cmd=Update" e2e_click_main_button
e2e_wait_log "installed build=demo-1"
sleep 3 # let the last messages and repaints settle
cpu_before=$(cpu_ms "$E2E_LAUNCHER_PID")
frames_before=$(wc -l <"$TARN_FRAME_LOG")
sleep 10
cpu_after=$(cpu_ms "$E2E_LAUNCHER_PID")
frames_after=$(wc -l <"$TARN_FRAME_LOG")
echo "  CPU $((cpu_after - cpu_before)) ms in 10 s ($(awk -v ms=$((cpu_after - cpu_before)) 'BEGIN { printf "%.2f", ms / 100 }')% of one core), $((frames_after - frames_before)) frames"
echo "  resident memory $(awk '/^VmRSS:/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$E2E_LAUNCHER_PID/status")"
e2e_close_and_expect_exit_0
e2e_cleanup
trap - EXIT

echo "1 GiB install of 64 files, $rounds rounds:"
E2E_DIR="$build/bench-window/install"
e2e_begin
e2e_start_display
e2e_start_service --large 64 16777216
service_dir=$E2E_DIR
for round in $(seq "$rounds"); do
  rm -rf "$service_dir/headless"
  token=$(curl -fsS -X POST -H 'content-type: application/json' -d '{}' "$E2E_URL/api/v1/session" |
    sed 's/.*"token":"\([^"]*\)".*/\1/')
  started=$(date +%s.%N)
  "$build/tests/support/tarn_install_child" "$E2E_URL" "$public_key" "$service_dir/headless" "$token" >/dev/null
  headless=$(awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { print to - from }')
  [[ -s "$service_dir/headless/current.txt" ]] || e2e_fail "the install without a window failed"
  rm -rf "$service_dir/headless"

  E2E_DIR="$service_dir/round-$round"
  mkdir -p "$E2E_DIR"
  start_measured_launcher
  e2e_wait_log "session opened"
  e2e_click_until "job cmd=Update" e2e_click_main_button
  e2e_wait_log "installed build=demo-1"
  from=$(log_time "job cmd=Update")
  to=$(log_time "installed build=demo-1")
  frames=$(frames_between "$from" "$to")
  awk -v f="$frames" -v from="$from" -v to="$to" -v h="$headless" 'BEGIN {
    t = to - from
    printf "  round: window %.2f s, %d frames, %.1f frames/s; without a window %.2f s (%+.1f%%)\n",
           t, f, f / t, h, (t - h) / h * 100 }'
  e2e_close_and_expect_exit_0
  rm -rf "$E2E_DIR/data"
  E2E_DIR=$service_dir
done
