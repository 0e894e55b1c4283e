#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: Xvfb + openbox (and
# xcompmgr for transparency), a private D-Bus session bus with an unlocked
# gnome-keyring, and a temporary HOME, config, data and runtime directory.
# The cache directory is kept, so the devstack certificate stays where the
# build expects it.
#   scripts/with-test-session.sh [--no-compositor] COMMAND [ARGS...]
set -euo pipefail
compositor=1
if [ "${1:-}" = "--no-compositor" ]; then compositor=0; shift; fi

session_dir=$(mktemp -d /tmp/velka-session.XXXXXX)
mkdir -p "$session_dir"/{home,config,data,runtime}
chmod 700 "$session_dir/runtime"
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
export HOME="$session_dir/home" XDG_CONFIG_HOME="$session_dir/config" XDG_DATA_HOME="$session_dir/data"
export XDG_RUNTIME_DIR="$session_dir/runtime" VELKA_TEST_SESSION_DIR="$session_dir"
export NO_AT_BRIDGE=1 GTK_A11Y=none
# Tests that lock the keyring unlock it again with this password.
export VELKA_TEST_KEYRING_PASSWORD=velka-test-keyring

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session_dir"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$session_dir/display" 2>"$session_dir/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$session_dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$session_dir/display")"
openbox >"$session_dir/openbox.log" 2>&1 & pids+=($!)
# Tests that map and activate windows need the window manager up first: it
# names its check window before it lists what it supports.
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW
}
for _ in $(seq 200); do wm_ready && break; sleep 0.1; done
if ! wm_ready; then
  echo "with-test-session: the window manager did not come up" >&2
  cat "$session_dir/openbox.log" >&2
  exit 1
fi
if [ "$compositor" = 1 ]; then
  xcompmgr >/dev/null 2>&1 & pids+=($!)
  sleep 0.3
fi

dbus-run-session -- bash -c '
  set -e
  eval "$(printf "%s" "$VELKA_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  exec "$@"' velka-session "$@"
