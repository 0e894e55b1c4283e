#pragma once

#include <chrono>
#include <memory>

#include "velka/sound_server/sound_server.h"

namespace velka {

// Connects to the user's sound server over the PulseAudio protocol
// (PulseAudio, or PipeWire's Pulse service), as libpulse finds it
// (PULSE_SERVER, the session's runtime directory). Never starts a server.
// Each call, the connection included, waits at most `deadline` for the
// server's answer. Throws SoundServerError when there is no server.
std::unique_ptr<SoundServer> connect_pulse_sound_server(std::chrono::milliseconds deadline);

}  // namespace velka
