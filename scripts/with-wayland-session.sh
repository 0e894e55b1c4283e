#!/usr/bin/env bash
# Runs a command inside a throwaway headless Wayland desktop: sway (headless,
# software rendering, no GPU) with XWayland, PipeWire and WirePlumber, the
# desktop portal with its wlroots backend, a private D-Bus session bus and
# temporary HOME, config, data, cache and runtime directories.
#
# sway refuses to run as root, and the portal and XWayland serve only clients
# of the session's own user, so when started as root the whole session and
# COMMAND run as an unprivileged user ($VELKA_WAYLAND_USER, default
# velka-wayland, created when missing).
#
# The portal's source chooser stands in for the desktop's sharing dialog: it
# shares the one output, adds a line to $VELKA_WAYLAND_SESSION_DIR/consent.log
# each time it runs, and declines while $VELKA_WAYLAND_SESSION_DIR/decline
# exists.
#
# Exits with COMMAND's status, or 77 when the session itself cannot start.
#   scripts/with-wayland-session.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

missing=()
for program in dbus-daemon pipewire wireplumber sway Xwayland /usr/libexec/xdg-desktop-portal \
  /usr/libexec/xdg-desktop-portal-wlr gcc; do
  command -v "$program" >/dev/null || missing+=("$(basename "$program")")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "with-wayland-session: cannot start without ${missing[*]} (scripts/install-deps.sh installs them)" >&2
  exit 77
fi

# Lets USER pass through (not list) the folders above each PATH that it
# cannot enter now, and says which. Nothing else would do: the paths the app
# and the test runner read are fixed (by the build, and by where the checkout
# lies), and only a process of USER may talk to the session.
allow_passage() {
  local user=$1 path dir part parts
  shift
  for path in "$@"; do
    dir=
    IFS=/ read -ra parts <<<"$(realpath -m "$path")"
    # From the top down, so a folder is judged once its parents let the user by.
    for part in "${parts[@]}"; do
      [ -n "$part" ] || continue
      dir="$dir/$part"
      [ -d "$dir" ] || break
      if ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$dir"; then
        chmod o+x "$dir"
        echo "with-wayland-session: $dir may now be passed through by others (o+x) so that $user reaches $path" >&2
      fi
    done
  done
}

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=${VELKA_WAYLAND_USER:-velka-wayland}
  id "$user" >/dev/null 2>&1 ||
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
  # The session user runs the tests from this checkout, and the app reads
  # the devstack's certificate at the path fixed when it was built: both may
  # lie under root's home, which others cannot enter.
  cert_dir="${XDG_CACHE_HOME:-$HOME/.cache}/velka-devstack"
  allow_passage "$user" "$here" "$PWD" "$cert_dir"
fi

session_dir=$(mktemp -d /tmp/velka-wayland.XXXXXX)
chmod 755 "$session_dir"
mkdir -p "$session_dir"/{home,config/sway,config/xdg-desktop-portal-wlr,data,cache,runtime,portals,logs}
chmod 700 "$session_dir/runtime"
run="$session_dir/runtime"
export HOME="$session_dir/home" XDG_CONFIG_HOME="$session_dir/config" XDG_DATA_HOME="$session_dir/data"
export XDG_CACHE_HOME="$session_dir/cache" XDG_RUNTIME_DIR="$run" VELKA_WAYLAND_SESSION_DIR="$session_dir"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus"
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland NO_AT_BRIDGE=1 GTK_A11Y=none
# Only the wlroots backend: other installed backends would answer for it.
export XDG_DESKTOP_PORTAL_DIR="$session_dir/portals"
cp /usr/share/xdg-desktop-portal/portals/wlr.portal "$session_dir/portals/"

cat >"$session_dir/chooser" <<EOF
#!/bin/sh
date +%s.%N >>"$session_dir/consent.log"
[ -e "$session_dir/decline" ] && exit 1
echo HEADLESS-1
EOF
chmod 755 "$session_dir/chooser"
printf '[screencast]\nchooser_type=simple\nchooser_cmd=%s\nmax_fps=30\n' "$session_dir/chooser" \
  >"$session_dir/config/xdg-desktop-portal-wlr/config"
cat >"$session_dir/config/sway/config" <<EOF
output HEADLESS-1 resolution 1920x1080 position 0 0 bg #202020 solid_color
xwayland enable
default_border none
focus_follows_mouse no
exec env > $run/sway.env.tmp && mv $run/sway.env.tmp $run/sway.env
EOF
[ ${#as_user[@]} -eq 0 ] || chown -R "$user:" "$session_dir"

pids=()
# Up to 5 s for these processes to end: until then they may still write into the session folder.
wait_gone() {
  local pid alive
  for _ in $(seq 50); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" -eq 1 ] || return 0
    sleep 0.1
  done
}
# Ends the session and keeps the status of what ran in it: a session folder
# that cannot be removed at once is retried, and at worst left behind with a
# warning, but it does not fail the tests.
cleanup() {
  local status=$? pid child ended=("${pids[@]}")
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Services the bus started on demand (the permission store and the like).
  if [ -s "$session_dir/dbus.pid" ]; then
    pid=$(cat "$session_dir/dbus.pid")
    for child in $(pgrep -P "$pid" 2>/dev/null); do
      kill "$child" 2>/dev/null || true
      ended+=("$child")
    done
    kill "$pid" 2>/dev/null || true
    ended+=("$pid")
  fi
  wait 2>/dev/null || true
  wait_gone "${ended[@]}"
  for _ in 1 2 3 4 5; do
    rm -rf "$session_dir" 2>/dev/null && break
    sleep 0.5
  done
  [ ! -e "$session_dir" ] || echo "with-wayland-session: could not remove $session_dir" >&2
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "with-wayland-session: $1" >&2
  tail -n 20 "$session_dir"/logs/*.log >&2 || true
  exit 77
}
wait_for() {
  for _ in $(seq 150); do eval "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "timed out waiting for: $1"
}
daemon() {
  local name=$1
  shift
  "${as_user[@]}" "$@" >"$session_dir/logs/$name.log" 2>&1 </dev/null &
  pids+=($!)
}
bus_has() {
  "${as_user[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q "boolean true"
}

"${as_user[@]}" dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork --print-pid=1 \
  >"$session_dir/dbus.pid" 2>"$session_dir/logs/dbus.log" || fail "the D-Bus session bus did not start"
daemon pipewire pipewire
wait_for "[ -S '$run/pipewire-0' ]"
daemon wireplumber wireplumber
wait_for "${as_user[*]} pw-cli ls Client | grep -qi wireplumber"

daemon sway env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$session_dir/config/sway/config"
wait_for "[ -s '$run/sway.env' ]"
while IFS= read -r line; do
  case "$line" in WAYLAND_DISPLAY=* | DISPLAY=* | SWAYSOCK=*) export "${line?}" ;; esac
done <"$run/sway.env"
"${as_user[@]}" dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE XDG_DESKTOP_PORTAL_DIR XDG_CONFIG_HOME XDG_RUNTIME_DIR HOME

# Debian's 0.7 backend needs the shim to share screens without a GPU.
preload=()
if dpkg-query -W -f='${Version}' xdg-desktop-portal-wlr 2>/dev/null | grep -q '^0\.7\.'; then
  gcc -shared -fPIC -O2 -o "$session_dir/xdpw_shm_shim.so" "$here/tools/wayland-session/xdpw_shm_shim.c" -ldl
  preload=(LD_PRELOAD="$session_dir/xdpw_shm_shim.so")
fi
daemon xdpw env "${preload[@]}" /usr/libexec/xdg-desktop-portal-wlr -l INFO \
  -c "$session_dir/config/xdg-desktop-portal-wlr/config"
wait_for "bus_has org.freedesktop.impl.portal.desktop.wlr"
daemon xdg-desktop-portal /usr/libexec/xdg-desktop-portal
wait_for "bus_has org.freedesktop.portal.Desktop"
# The pids of the two portal processes, for tests that take the portal away.
echo "${pids[-2]} ${pids[-1]}" >"$session_dir/portal.pids"

"${as_user[@]}" "$@"
