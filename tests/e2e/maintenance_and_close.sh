#!/usr/bin/env bash
# Maintenance announced by the service raises the banner and its end clears it; the window then
# closes and the launcher exits with status 0.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_begin
e2e_start_display
e2e_start_service
e2e_start_launcher

e2e_wait_log "session opened"
e2e_wait_log "event stream connected"
e2e_poll "$E2E_WAIT_S" e2e_banner_gone || e2e_fail "a banner shows before any maintenance"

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
