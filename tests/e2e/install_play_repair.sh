#!/usr/bin/env bash
# A player's first start: the window offers "Install"; the build is installed and played;
# "Repair game files" brings back a deleted game file; the window closes and the launcher exits
# with status 0.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_begin
e2e_start_display
e2e_start_service --game-seconds 2
e2e_start_launcher
data=$E2E_DATA

e2e_wait_log "session opened"
e2e_screenshot first-start >/dev/null

# "Install": the store (seven entries, two of them one file), the build folder, the stored
# manifest and current.txt.
e2e_click_until "job cmd=Update" e2e_click_main_button
e2e_wait_log "installed build=demo-1"
[[ $(<"$data/current.txt") == demo-1 ]] || e2e_fail "current.txt does not name demo-1"
[[ -s "$data/builds/demo-1.manifest.json" ]] || e2e_fail "no stored manifest for demo-1"
[[ -f "$data/builds/demo-1/$E2E_GAME_PATH" ]] || e2e_fail "the game is not in the build folder"
cmp -s "$data/builds/demo-1/data/textures/stone.tex" "$data/builds/demo-1/data/textures/walls/stone-copy.tex" ||
  e2e_fail "the two paths of one digest differ"
store_files=$(find "$data/files" -type f | wc -l)
((store_files == 6)) || e2e_fail "the store holds $store_files files, not 6"
e2e_screenshot installed >/dev/null

# "Play": the game runs in its build folder and leaves its line there.
e2e_click_until "game started pid=[0-9]+ build=demo-1" e2e_click_main_button
e2e_screenshot playing >/dev/null
e2e_wait_log "game exited status=exit code: 0"
grep -q "tarn demo game 1.1.0 played" "$data/builds/demo-1/played.txt" || e2e_fail "the game left no line"

# "Repair game files" after a game file was deleted.
damaged="$data/builds/demo-1/data/levels/forest/level-2.map"
digest=$(sha256sum "$damaged" | cut -d' ' -f1)
rm "$damaged"
e2e_click_until "job cmd=Repair" e2e_click_repair
e2e_wait_log "repair count=1"
repaired() { [[ -f "$damaged" && $(sha256sum "$damaged" | cut -d' ' -f1) == "$digest" ]]; }
e2e_poll "$E2E_WAIT_S" repaired || e2e_fail "the deleted file did not come back"
e2e_screenshot repaired >/dev/null

e2e_close_and_expect_exit_0
e2e_note "passed"
