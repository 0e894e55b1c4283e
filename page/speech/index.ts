export { useTalkState, type TalkState } from "./talk-state";
export { playSpeech, type SpeechCallbacks } from "./play-speech";
export { playReplyAudio, type PlayReplyAudioOptions } from "./play-reply-audio";
export { createLipSync, type LipSync } from "./lip-sync";
export { applyMouth } from "./apply-mouth";
export { mouthDialects } from "./mouth-dialects";
export { VisemeAnalyzer } from "./viseme-analyzer";
export { VISEMES, visemeToMouth, type MouthShape, type Viseme } from "./visemes";
