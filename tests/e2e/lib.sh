# Drives the real launcher under Xvfb like a player: sourced by the end-to-end tests and by
# scripts/demo's headless tour. The launcher's log file is the oracle; every wait polls for it
# (or for the window) with seconds of headroom, never a fixed sleep.
#
# Needs: E2E_DIR (a folder of its own, emptied here), E2E_LAUNCHER, E2E_SERVICE, E2E_CLOSE_WINDOW
# (tarn-close-window) and E2E_KEY (the demo service's private key, PEM); E2E_PUBLIC_KEY, when
# set, is checked against it. E2E_WAIT_S bounds every single wait (default 60 seconds).
# E2E_GAME names a game program for the demo service to serve (--game) in place of its script.
# With E2E_WINEPREFIX set the launcher is a Windows program run under Wine in that prefix (made on
# first use and kept; one run at a time), while the demo service and tarn-close-window stay native.
# E2E_DATA is the launcher's data folder ("tarn" in LOCALAPPDATA) once the display has started.

E2E_WAIT_S=${E2E_WAIT_S:-60}
E2E_SHOTS=0
E2E_XVFB_PID=""
E2E_SERVICE_PID=""
E2E_LAUNCHER_PID=""
E2E_WINDOW=""
E2E_SHOT_FILE=""
E2E_DATA=""
E2E_WINESERVER=""

# Where the main button and the Settings menu sit in the 520 x 460 window.
E2E_MAIN_BUTTON=(260 415)
E2E_SETTINGS=(480 28)
E2E_MENU_REPAIR=(390 54)
E2E_STATUS_LINE=(20 374)

e2e_note() { echo "e2e: $*"; }

e2e_fail() {
  echo "e2e: FAILED: $*" >&2
  # Kept as it is, drawn or not: a window that never drew is worth seeing too.
  if [[ -n "$E2E_WINDOW" ]]; then
    e2e_next_shot failure
    e2e_capture_window "$E2E_SHOT_FILE" || true
  fi
  echo "e2e: screenshots and logs are in $E2E_DIR, the data folder is ${E2E_DATA:-not known yet}" >&2
  echo "--- launcher log (last 30 lines)" >&2
  tail -n 30 "$E2E_DATA"/logs/launcher.*.log >&2 2>/dev/null || true
  echo "--- launcher output" >&2
  tail -n 30 "$E2E_DIR/launcher.out" >&2 2>/dev/null || true
  echo "--- demo service" >&2
  tail -n 30 "$E2E_DIR/service.log" >&2 2>/dev/null || true
  exit 1
}

# Ends what this run started, by process id; a game the launcher started ends by itself.
e2e_cleanup() {
  local pid
  for pid in "$E2E_LAUNCHER_PID" "$E2E_SERVICE_PID"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Wine's server and its desktop process go before their display does.
  [[ -n "$E2E_WINESERVER" ]] && { wineserver -k </dev/null >/dev/null 2>&1 || true; }
  if [[ -n "$E2E_XVFB_PID" ]]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
  fi
}

e2e_begin() {
  : "${E2E_DIR:?} ${E2E_LAUNCHER:?} ${E2E_SERVICE:?} ${E2E_CLOSE_WINDOW:?} ${E2E_KEY:?}"
  rm -rf "$E2E_DIR"
  mkdir -p "$E2E_DIR"
  trap e2e_cleanup EXIT
  # The game's path in a build folder: the demo service's script, or the program it was given.
  E2E_GAME_PATH=bin/tarn-game
  [[ -n "${E2E_GAME:-}" ]] && E2E_GAME_PATH=bin/tarn-game.exe
  return 0
}

# Polls a command every 0.2 s until it succeeds; fails after `seconds`.
e2e_poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# A fresh X display for this run: Xvfb picks a free number itself (-displayfd), so runs side by
# side never share one. Software GL; no leak report (Mesa's driver leaks at exit).
e2e_start_display() {
  local fd display=""
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  read -r -t 30 -u "$fd" display || e2e_fail "Xvfb did not start"
  exec {fd}<&-
  export DISPLAY=":$display"
  export LIBGL_ALWAYS_SOFTWARE=1
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  if [[ -n "${E2E_WINEPREFIX:-}" ]]; then
    e2e_start_wine
  else
    E2E_DATA="$E2E_DIR/data/tarn"
  fi
}

# Wine's server for the prefix, for this run alone, started on this display: wineboot starts
# Wine's desktop process, which every window program joins, on the display of the program that
# starts it, and returns once the prefix is ready (a window program started while it is still
# coming up can fail to make its window). The server must not inherit the caller's pipes: ctest
# would wait for it to close them. Wine sets LOCALAPPDATA itself, to a folder in the prefix,
# which is emptied of the launcher's data here.
e2e_start_wine() {
  export WINEPREFIX="$E2E_WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8  # non-ASCII names fail under C
  unset LC_ALL
  mkdir -p "$WINEPREFIX"
  # A server left behind by an earlier run that was killed holds on to that run's display.
  wineserver -k </dev/null >/dev/null 2>&1 && wineserver -w </dev/null >/dev/null 2>&1
  E2E_WINESERVER=1
  wineserver -p </dev/null >/dev/null 2>&1 || e2e_fail "wineserver did not start"
  wineboot -i </dev/null >"$E2E_DIR/wineboot.log" 2>&1 || e2e_fail "wineboot failed"
  wine cmd /c echo %LOCALAPPDATA% </dev/null >"$E2E_DIR/localappdata" 2>/dev/null
  local local_app_data
  local_app_data=$(tr -d '\r\n' <"$E2E_DIR/localappdata")
  [[ "$local_app_data" == [A-Za-z]:\\* ]] || e2e_fail "Wine named no LOCALAPPDATA: $local_app_data"
  local_app_data=$(winepath -u "$local_app_data" </dev/null 2>/dev/null) || e2e_fail "winepath failed"
  E2E_DATA="${local_app_data%/}/tarn"
  rm -rf "$E2E_DATA"
}

# The demo service on a port of its own; E2E_URL is its address.
e2e_start_service() {
  local args=(--key "$E2E_KEY" --address-file "$E2E_DIR/address")
  [[ -n "${E2E_PUBLIC_KEY:-}" ]] && args+=(--expect-public-key "$E2E_PUBLIC_KEY")
  [[ -n "${E2E_GAME:-}" ]] && args+=(--game "$E2E_GAME")
  "$E2E_SERVICE" "${args[@]}" "$@" >"$E2E_DIR/service.log" 2>&1 &
  E2E_SERVICE_PID=$!
  e2e_poll 30 test -s "$E2E_DIR/address" || e2e_fail "the demo service did not start"
  E2E_URL=$(<"$E2E_DIR/address")
}

# A control request to the demo service: publish, maintenance/start, maintenance/end.
e2e_control() {
  curl -fsS -X POST "$E2E_URL/demo/$1" >>"$E2E_DIR/control.log" || e2e_fail "control request $1 failed"
  echo >>"$E2E_DIR/control.log"
}

e2e_find_window() {
  E2E_WINDOW=$(xdotool search --onlyvisible --name '^tarn$' 2>/dev/null | head -n 1)
  [[ -n "$E2E_WINDOW" ]]
}

# The launcher with its data folder in E2E_DIR (under Wine, where Wine puts it), pointed at the
# demo service; waits for its window.
e2e_start_launcher() {
  local launcher=("$E2E_LAUNCHER")
  if [[ -n "${E2E_WINEPREFIX:-}" ]]; then
    launcher=(wine "$E2E_LAUNCHER")
  else
    export LOCALAPPDATA="$E2E_DIR/data"
  fi
  TARN_LAUNCHER_URL="$E2E_URL" TARN_LOG="info,tarn_launcher::worker=debug" \
    "${launcher[@]}" </dev/null >"$E2E_DIR/launcher.out" 2>&1 &
  E2E_LAUNCHER_PID=$!
  e2e_poll "$E2E_WAIT_S" e2e_find_window || e2e_fail "no window titled \"tarn\""
}

e2e_log_count() {
  cat "$E2E_DATA"/logs/launcher.*.log 2>/dev/null | grep -cE -- "$1" || true
}

e2e_log_count_above() {
  (($(e2e_log_count "$1") > $2))
}

e2e_wait_log() {
  local pattern=$1 seconds=${2:-$E2E_WAIT_S}
  e2e_poll "$seconds" e2e_log_count_above "$pattern" 0 || e2e_fail "no log line matching: $pattern"
}

# Waits until `pattern` is in the log more often than `before` times.
e2e_wait_log_after() {
  local before=$1 pattern=$2
  e2e_poll "$E2E_WAIT_S" e2e_log_count_above "$pattern" "$before" || e2e_fail "no new log line matching: $pattern"
}

# A click at (x, y) in the window. The pointer moves there first, so the window sees it hover.
e2e_click() {
  xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" || return 1
  sleep 0.1
  xdotool mousedown 1 && sleep 0.1 && xdotool mouseup 1
}

# Clicks until the log shows `pattern` once more. A click can land while the control is still
# disabled (the worker busy, a message not drawn yet), and a repeated one lands on a disabled
# control once the first has taken effect, so repeating is safe where the log answers slowly.
e2e_click_until() {
  local pattern=$1
  shift
  local before deadline=$((SECONDS + E2E_WAIT_S))
  before=$(e2e_log_count "$pattern")
  while ((SECONDS < deadline)); do
    "$@" || e2e_fail "clicking failed"
    e2e_poll 4 e2e_log_count_above "$pattern" "$before" && return 0
  done
  e2e_fail "clicking had no effect: no new log line matching: $pattern"
}

e2e_click_main_button() { e2e_click "${E2E_MAIN_BUTTON[@]}"; }

# A click on the status line first closes a menu left open by an earlier try.
e2e_click_repair() {
  e2e_click "${E2E_STATUS_LINE[@]}" && e2e_click "${E2E_SETTINGS[@]}" && sleep 0.3 &&
    e2e_click "${E2E_MENU_REPAIR[@]}"
}

# A picture of the whole window in `file`.
e2e_capture_window() { import -window "$E2E_WINDOW" "$1" 2>/dev/null; }

# Whether the picture in `file` shows more than one colour. Until its first frame the window is
# black, and a check made on that picture would pass on a window that shows nothing.
e2e_image_drawn() { (($(convert "$1" -format '%k' info: 2>/dev/null || echo 0) > 1)); }

e2e_capture_once_drawn() { e2e_capture_window "$1" && e2e_image_drawn "$1"; }

# A picture of the window in `file`, taken once the window has drawn; fails after E2E_WAIT_S.
e2e_capture_drawn() {
  [[ -n "$E2E_WINDOW" ]] || return 1
  e2e_poll "$E2E_WAIT_S" e2e_capture_once_drawn "$1"
}

# Names the next picture NN-name.png in E2E_DIR: E2E_SHOT_FILE.
e2e_next_shot() {
  E2E_SHOTS=$((E2E_SHOTS + 1))
  E2E_SHOT_FILE=$(printf '%s/%02d-%s.png' "$E2E_DIR" "$E2E_SHOTS" "$1")
}

# Saves the window, once it has drawn, as NN-name.png in E2E_DIR and prints its path.
e2e_screenshot() {
  e2e_next_shot "$1"
  local file=$E2E_SHOT_FILE
  e2e_capture_drawn "$file" || e2e_fail "the window drew nothing for the screenshot $1"
  echo "$file"
}

# How many pixels below the title row are drawn in the banners' colour (kWarningText in
# src/app/theme.hpp), counted once the window has drawn; fails when it never does.
e2e_banner_pixels() {
  local shot="$E2E_DIR/banner.png" warning="rgb(245,194,71)"
  e2e_capture_drawn "$shot" || return 1
  convert "$shot" -crop 520x40+0+40 +repage -alpha off -fuzz 10% -fill black +opaque "$warning" \
    -fill white -opaque "$warning" -format '%[fx:int(mean*w*h+0.5)]' info:
}

e2e_banner_shown() {
  local pixels
  pixels=$(e2e_banner_pixels) && ((pixels > 20))
}

e2e_banner_gone() {
  local pixels
  pixels=$(e2e_banner_pixels) && ((pixels == 0))
}

# Asks the window to close as a window manager would; the launcher must then exit with status 0.
e2e_close_and_expect_exit_0() {
  "$E2E_CLOSE_WINDOW" "$E2E_WINDOW" || e2e_fail "could not send WM_DELETE_WINDOW"
  local status=0
  e2e_poll "$E2E_WAIT_S" e2e_launcher_ended || e2e_fail "the launcher did not exit after its window closed"
  wait "$E2E_LAUNCHER_PID" || status=$?
  E2E_LAUNCHER_PID=""
  E2E_WINDOW=""
  ((status == 0)) || e2e_fail "the launcher exited with status $status"
}

e2e_launcher_ended() { ! kill -0 "$E2E_LAUNCHER_PID" 2>/dev/null; }
