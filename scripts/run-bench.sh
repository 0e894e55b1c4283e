#!/usr/bin/env bash
# Prints one benchmark report: each figure on its own line, ratios measured
# side by side within one run. Nothing here fails on timing; a bench that is
# not built, or that fails, says so and the report goes on.
#   scripts/run-bench.sh [BUILD_DIR]
# To add figures, add a `step` line at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath -m "${1:-build}")

# Runs one bench under a heading; shows its standard output, and on failure
# the end of its error output.
step() {
  local title=$1
  shift
  echo
  echo "== $title"
  local errors
  errors=$(mktemp)
  # The accessibility bus of a test session announces itself on stdout.
  "$@" 2>"$errors" | grep -v '^SpiRegistry daemon is running'
  local status=${PIPESTATUS[0]}
  if [ $status -ne 0 ]; then
    echo "  failed (exit $status):"
    tail -n 5 "$errors" | sed 's/^/    /'
  fi
  rm -f "$errors"
}

# A C++ bench of this build directory, in a throwaway desktop session.
native_bench() {
  local path
  path=$(find "$build_dir" -name "$1" -type f -perm -u+x | head -n1)
  if [ -z "$path" ]; then
    echo "$1: not built"
    return
  fi
  scripts/with-test-session.sh "$path" "${@:2}"
}

# The portal capture needs the headless Wayland session; where it cannot
# start (its packages missing) the figure is skipped, not failed.
wayland_bench() {
  local path
  path=$(find "$build_dir" -name portal_capture_bench -type f -perm -u+x | head -n1)
  if [ -z "$path" ]; then
    echo "portal_capture_bench: not built"
    return
  fi
  local errors status
  errors=$(mktemp)
  scripts/with-wayland-session.sh "$path" 2>"$errors"
  status=$?
  if [ $status -eq 77 ]; then
    echo "capture: wayland portal: skipped, $(grep -m1 '^with-wayland-session:' "$errors")"
    status=0
  else
    cat "$errors" >&2
  fi
  rm -f "$errors"
  return $status
}

# The neural voice detector is measured only where the page carries it.
vad_bench() {
  if [ ! -f "$build_dir/page-dist/vad/silero_vad_v5.onnx" ]; then
    echo "vad: real-time factor: not built (this build has no Silero VAD engine)"
    return
  fi
  scripts/with-test-session.sh scripts/with-devstack.sh npx tsx bench/voice-capture.bench.ts "$build_dir"
}

# The echo turns on one sound server; PipeWire's is skipped, with the reason,
# where its programs are missing.
echo_turns() {
  local server=$1 program
  if [ "$server" = pipewire ]; then
    for program in pipewire wireplumber pipewire-pulse; do
      if ! command -v "$program" >/dev/null; then
        echo "echo turns: pipewire: skipped, no $program (scripts/install-deps.sh installs it)"
        return
      fi
    done
  fi
  VELKA_SOUND_SERVER=$server scripts/with-test-session.sh scripts/with-devstack.sh npx tsx bench/echo-turns.bench.ts "$build_dir"
}

in_session() { scripts/with-test-session.sh "$@"; }
with_devstack() { scripts/with-test-session.sh scripts/with-devstack.sh "$@"; }

echo "Velka Chat benchmarks ($(git rev-parse --short HEAD 2>/dev/null), $(nproc) cores, $(date -u +%FT%TZ))"
step "start-up against a bare WebKitGTK window; memory when idle" in_session npx tsx bench/startup.bench.ts "$build_dir"
step "capture_frames against a plain JPEG encode" native_bench capture_bench
step "Wayland capture through the desktop portal against a plain JPEG encode" wayland_bench
step "voice activity detection; memory with voice capture" vad_bench
step "lip-sync analysis" npx tsx bench/lip-sync.bench.ts
step "echo cancellation: echo level and capture latency" in_session npx tsx bench/echo-cancel.bench.ts "$build_dir"
step "echo turns: self-interrupts, barge-ins and false barge-ins, PulseAudio" echo_turns pulseaudio
step "echo turns: self-interrupts, barge-ins and false barge-ins, PipeWire" echo_turns pipewire
step "memory by stage and avatar frames, compositing forced off" with_devstack npx tsx bench/resident-memory.bench.ts off
step "memory by stage and avatar frames, compositing forced on" with_devstack npx tsx bench/resident-memory.bench.ts on
step "auth store get and set" native_bench auth_storage_bench
exit 0
