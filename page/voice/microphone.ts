import hostProtocol from "../../protocol/host-protocol.json";

// The web view builds no echo canceller of its own; the host sets one up on
// the sound server and offers it as a microphone under this name.
//
// Why by name: the host also sets PULSE_SOURCE to the canceller for the web
// processes, but WebKitGTK (2.50 here) ignores it. Its capture goes through
// GStreamer's device monitor and opens the device it found by that device's
// own name, so the Pulse client never falls back to PULSE_SOURCE, and
// getUserMedia without a deviceId gets the server's default microphone. This
// search can go once the first getUserMedia below already yields a track
// labelled with this name while the canceller runs (check
// `first.getAudioTracks()[0].label`), or once the web view cancels echo
// itself for `echoCancellation: true`, and with it the host's canceller.
export const ECHO_CANCELLED_MICROPHONE = hostProtocol.echoCancelledMicrophone;

const PROCESSING = { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true };

/**
 * Opens the microphone: the host's echo-cancelled one when the sound server
 * offers it, else the default one. Rejects as getUserMedia does when not even
 * the default microphone opens.
 */
export async function openMicrophone(media: MediaDevices = navigator.mediaDevices): Promise<MediaStream> {
  // Device names are only listed once the page may use the microphone.
  const first = await media.getUserMedia({ audio: PROCESSING });
  const devices = await media.enumerateDevices().catch(() => []);
  const cancelled = devices.find((device) => device.kind === "audioinput" && device.label.includes(ECHO_CANCELLED_MICROPHONE));
  if (!cancelled || first.getAudioTracks()[0]?.getSettings().deviceId === cancelled.deviceId) return first;
  try {
    const stream = await media.getUserMedia({ audio: { ...PROCESSING, deviceId: { exact: cancelled.deviceId } } });
    for (const track of first.getTracks()) track.stop();
    return stream;
  } catch (error) {
    console.warn("[voice] echo-cancelled microphone not opened; using the default one", error);
    return first;
  }
}
