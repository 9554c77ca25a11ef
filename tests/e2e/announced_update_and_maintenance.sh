#!/usr/bin/env bash
# What the service announces on its event stream: a new build raises the banner and turns the
# main button into "Update", which installs it and prunes; maintenance raises its banner and its
# end clears it. Then the window closes and the launcher exits with status 0.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_begin
e2e_start_display
e2e_start_service
e2e_start_launcher
data=$E2E_DATA

e2e_wait_log "session opened"
e2e_wait_log "event stream connected"
e2e_click_until "job cmd=Update" e2e_click_main_button
e2e_wait_log "installed build=demo-1"
e2e_poll "$E2E_WAIT_S" e2e_banner_gone || e2e_fail "a banner shows before anything was announced"

# A new build, announced by the event stream; "Update" installs it and prunes.
pruned=$(e2e_log_count "pruned removed=")
e2e_control publish
e2e_wait_log "event event=UpdateAvailable \{ build_id: \"demo-2\" \}"
e2e_wait_log "job cmd=BuildAnnounced"
e2e_poll "$E2E_WAIT_S" e2e_banner_shown || e2e_fail "no banner for the new version"
e2e_screenshot update-announced >/dev/null
e2e_click_until "job cmd=Update" e2e_click_main_button
e2e_wait_log "installed build=demo-2"
e2e_wait_log_after "$pruned" "pruned removed=\[\]"
[[ $(<"$data/current.txt") == demo-2 ]] || e2e_fail "current.txt does not name demo-2"
[[ -d "$data/builds/demo-1" ]] || e2e_fail "the previous build was not kept"
e2e_poll "$E2E_WAIT_S" e2e_banner_gone || e2e_fail "the banner stays after the update"
e2e_screenshot updated >/dev/null

# Maintenance: its banner comes and goes with the service's announcements.
e2e_control maintenance/start
e2e_wait_log "event event=MaintenanceStarted"
e2e_poll "$E2E_WAIT_S" e2e_banner_shown || e2e_fail "no banner during maintenance"
e2e_screenshot maintenance >/dev/null
e2e_control maintenance/end
e2e_wait_log "event event=MaintenanceOver"
e2e_poll "$E2E_WAIT_S" e2e_banner_gone || e2e_fail "the banner stays after maintenance"
e2e_screenshot maintenance-over >/dev/null

e2e_close_and_expect_exit_0
e2e_note "passed"
