#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb that picks a free display number itself
# (-displayfd), so tests running side by side never share or race for one. -noreset keeps it
# taking clients after the last one has left, which a test opening several windows needs.
# Software GL, and no leak report: Mesa's driver, unloaded at exit, leaks what LeakSanitizer
# cannot suppress by name.
set -euo pipefail

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT

display=""
if ! read -r -t 30 -u "$display_fd" display || [[ -z "$display" ]]; then
  echo "with_display.sh: Xvfb did not start" >&2
  exit 1
fi

export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$@"
