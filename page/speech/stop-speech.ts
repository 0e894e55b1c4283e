// Stopping the reply being spoken: a manual send, a confirmed utterance and a
// character change all go through here.
export { stopSpeech } from "./play-speech";
