#!/usr/bin/env bash
# Runs a command inside a headless Wayland desktop that can be screen-cast: a private D-Bus
# session with sway (headless backend, pixman renderer, one 1280x720 output HEADLESS-1),
# PipeWire, WirePlumber, xdg-desktop-portal and xdg-desktop-portal-wlr set to pick the
# output without asking.
#
# Usage: scripts/wayland-session.sh COMMAND [ARGS...]
#   The command runs in a scratch folder; what it writes there is copied back into the
#   current folder when it ends. The build's kelvora-cli is first on PATH. Exit status:
#   the command's (125 when the session could not be set up; the log says where it stopped).
# Environment:
#   KV_WAYLAND_BACKGROUND  a picture shown on the output (default: a solid colour #3A6EA5)
#   KV_WAYLAND_USER        the unprivileged user a root caller runs the session as (sway
#                          refuses to run as root); created when missing (default kvwayland)
#   KV_WAYLAND_LOG         where the session's daemons log (default: a file in the scratch
#                          folder's parent, printed on failure)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
self="$repo/scripts/wayland-session.sh"

fail() {
  echo "wayland-session: $*" >&2
  [[ -n "${KV_WAYLAND_LOG:-}" && -f "$KV_WAYLAND_LOG" ]] && { echo "--- session log ($KV_WAYLAND_LOG):" >&2; tail -n 40 "$KV_WAYLAND_LOG" >&2; }
  exit 125
}

# Inside the private D-Bus session, as the session's user: start the desktop, run the command.
if [[ "${1:-}" == "--inside" ]]; then
  shift
  exec 2>&3 3>&- # the caller's stderr again (the bus daemon's own messages go to the log)
  log=$KV_WAYLAND_LOG
  for tool in sway swaybg pipewire wireplumber grim; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/wayland-packages.txt lists the packages)"
  done
  for daemon in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
    [[ -x $daemon ]] || fail "$daemon is not installed"
  done
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/kv-wayland-run.XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  export XDG_CONFIG_HOME="$XDG_RUNTIME_DIR/config"
  mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
  pids=()
  cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$XDG_RUNTIME_DIR"
  }
  trap cleanup EXIT

  pipewire >>"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break; sleep 0.1; done
  [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] || fail "PipeWire did not start"
  wireplumber >>"$log" 2>&1 &
  pids+=($!)

  background="output HEADLESS-1 bg #3A6EA5 solid_color"
  [[ -n "${KV_WAYLAND_BACKGROUND:-}" ]] && background="output HEADLESS-1 bg $KV_WAYLAND_BACKGROUND stretch"
  cat >"$XDG_CONFIG_HOME/sway.conf" <<EOF
xwayland disable
output HEADLESS-1 mode 1280x720 position 0 0 scale 1
$background
EOF
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$XDG_CONFIG_HOME/sway.conf" >>"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v lock | head -n1 || true)
    [[ -n $socket ]] && break
    sleep 0.1
  done
  [[ -n $socket ]] || fail "sway did not start"
  export WAYLAND_DISPLAY=$socket
  export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)

  cat >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<EOF
[screencast]
chooser_type=none
output_name=HEADLESS-1
EOF
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR \
    XDG_CONFIG_HOME SWAYSOCK >>"$log" 2>&1 || true
  /usr/libexec/xdg-desktop-portal-wlr --loglevel INFO >>"$log" 2>&1 &
  pids+=($!)
  /usr/libexec/xdg-desktop-portal >>"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
      2>/dev/null | grep -q org.freedesktop.portal.ScreenCast && break
    sleep 0.1
  done
  gdbus introspect --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    2>/dev/null | grep -q org.freedesktop.portal.ScreenCast || fail "the ScreenCast portal did not appear"
  # The background is drawn by swaybg once sway is up: wait until the output shows it.
  sleep 1

  status=0
  "$@" || status=$?
  exit $status
fi

[[ $# -ge 1 ]] || { sed -n '2,20p' "$self" | sed 's/^# \{0,1\}//'; exit 2; }

scratch=$(mktemp -d /tmp/kv-wayland-work.XXXXXX)
export KV_WAYLAND_LOG=${KV_WAYLAND_LOG:-$scratch.log}
: >"$KV_WAYLAND_LOG"
export PATH="$repo/build/tools:$PATH"
status=0
if [[ $(id -u) -eq 0 ]]; then
  user=${KV_WAYLAND_USER:-kvwayland}
  id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
  chown "$user" "$scratch" "$KV_WAYLAND_LOG"
  if [[ -n "${KV_WAYLAND_BACKGROUND:-}" ]]; then
    cp "$KV_WAYLAND_BACKGROUND" "$scratch/.background"
    chown "$user" "$scratch/.background"
    KV_WAYLAND_BACKGROUND="$scratch/.background"
  fi
  (cd "$scratch" && runuser -u "$user" -- env -i HOME="$(getent passwd "$user" | cut -d: -f6)" USER="$user" \
    PATH="$PATH" KV_WAYLAND_LOG="$KV_WAYLAND_LOG" KV_WAYLAND_BACKGROUND="${KV_WAYLAND_BACKGROUND:-}" \
    dbus-run-session -- "$self" --inside "$@" 3>&2 2>>"$KV_WAYLAND_LOG") || status=$?
  rm -f "$scratch/.background"
else
  (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY dbus-run-session -- "$self" --inside "$@" 3>&2 2>>"$KV_WAYLAND_LOG") || status=$?
fi
cp -r "$scratch"/. "$PWD"/ 2>/dev/null || true
rm -rf "$scratch"
[[ $status -eq 125 ]] && echo "wayland-session: see $KV_WAYLAND_LOG" >&2
exit $status
