#!/usr/bin/env bash
# The screenshot checks of lib.sh against pictures made here instead of a live window. Until its
# first frame the window is black, and no check may pass on that: a banner check fails on it, and
# a screenshot waits for the window to draw.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
E2E_DIR=$(mktemp -d)
trap 'rm -rf "$E2E_DIR"' EXIT
source "$here/lib.sh"
E2E_WINDOW=picture  # any value: the pictures below stand in for it

# A 520 x 460 window: black as before its first frame, drawn (a dark background with light text),
# and drawn with a banner line in the warning colour.
pictures=$E2E_DIR/pictures
mkdir -p "$pictures"
convert -size 520x460 xc:black "$pictures/black.png"
convert -size 520x460 'xc:rgb(15,15,15)' -fill 'rgb(255,255,255)' -draw 'rectangle 20,14 180,24' \
  "$pictures/drawn.png"
convert "$pictures/drawn.png" -fill 'rgb(245,194,71)' -draw 'rectangle 20,52 300,64' "$pictures/banner.png"

# The window shows `shown` from the capture numbered `from` on (counting from 1), black before.
shown=black
from=1
captures=0
e2e_capture_window() {
  captures=$((captures + 1))
  if ((captures >= from)); then cp "$pictures/$shown.png" "$1"; else cp "$pictures/black.png" "$1"; fi
}

failures=0
expect() { # expect pass|fail DESCRIPTION COMMAND...
  local want=$1 what=$2 got=pass
  shift 2
  ("$@") >/dev/null 2>&1 || got=fail
  if [[ "$got" != "$want" ]]; then
    echo "FAILED: $what: expected $want, got $got" >&2
    failures=$((failures + 1))
  fi
}

# Checks made on a window that stays as it is; a black one is given a short time-out.
while read -r picture check want; do
  shown=$picture from=1 captures=0
  E2E_WAIT_S=1
  [[ "$picture" != black ]] && E2E_WAIT_S=30
  expect "$want" "$check on a $picture window" "$check" shot  # the name is for a screenshot
done <<'CASES'
black  e2e_banner_gone  fail
black  e2e_banner_shown fail
drawn  e2e_banner_gone  pass
drawn  e2e_banner_shown fail
banner e2e_banner_gone  fail
banner e2e_banner_shown pass
black  e2e_screenshot   fail
CASES

# A window that draws after a few black captures: the screenshot waits for it, and so does the
# banner check.
E2E_WAIT_S=30
shown=drawn from=4 captures=0 E2E_SHOTS=0
shot=$(e2e_screenshot first-start)
cmp -s "$shot" "$pictures/drawn.png" || { echo "FAILED: the screenshot kept a black window" >&2; failures=$((failures + 1)); }
shown=drawn from=4 captures=0
expect pass "e2e_banner_gone on a window that draws late" e2e_banner_gone

((failures == 0)) || exit 1
echo "screenshot checks: all passed"
