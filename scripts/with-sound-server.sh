#!/usr/bin/env bash
# Runs a command with a private PulseAudio sound server and no sound card:
#   - sink "velka_speakers" (null sink, the default): takes what the app plays;
#     read it back from its monitor "velka_speakers.monitor";
#   - sink "velka_mic_feed" (null sink): what is played into it, e.g.
#     `paplay --device=velka_mic_feed speech.wav`, is heard by the source
#     "velka_mic" (the default source), its monitor remapped into a real source
#     because the web view lists no monitor sources.
# Null sinks run on the system clock, so playback keeps real pace.
# Clients reach it through PULSE_SERVER; the exported VELKA_SPEAKER_SINK,
# VELKA_MIC_FEED_SINK and VELKA_MIC_SOURCE name the devices.
#   scripts/with-sound-server.sh COMMAND [ARGS...]
# Use it inside scripts/with-test-session.sh, which gives it a private runtime directory.
set -euo pipefail
runtime=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/velka-pulse.XXXXXX")
socket="$runtime/native"
cat >"$runtime/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=velka_speakers sink_properties=device.description=velka_speakers
load-module module-null-sink sink_name=velka_mic_feed sink_properties=device.description=velka_mic_feed
load-module module-remap-source source_name=velka_mic master=velka_mic_feed.monitor source_properties=device.description=velka_mic
set-default-sink velka_speakers
set-default-source velka_mic
PA
printf 'autospawn = no\n' >"$runtime/client.conf"

export PULSE_RUNTIME_PATH="$runtime" PULSE_STATE_PATH="$runtime/state" PULSE_CLIENTCONFIG="$runtime/client.conf"
export PULSE_SERVER="unix:$socket"
# -n: only the modules above; no hardware, no session-wide modules.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
  --log-target=file:"$runtime/pulseaudio.log" -F "$runtime/default.pa" 2>>"$runtime/pulseaudio.log" &
pulse_pid=$!
stop() {
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap stop EXIT
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse_pid" 2>/dev/null || break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { cat "$runtime/pulseaudio.log" >&2; echo "sound server failed to start" >&2; exit 1; }
export VELKA_SPEAKER_SINK=velka_speakers VELKA_MIC_FEED_SINK=velka_mic_feed VELKA_MIC_SOURCE=velka_mic
"$@"
