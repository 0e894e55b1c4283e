export { requireToken, type TokenGetter } from "./token";
export { respondManual, respondProactive } from "./respond";
export { replyText, type ProactiveReply, type Reply, type ReplyAudio } from "./reply";
export { transcribe, type TranscriptionResult } from "./transcribe";
export { fetchSettings, updateSettings, type BackendSettings } from "./settings";
export { openTranscribeStream, type TranscribeStream } from "./transcribe-stream";
export { toPcm16 } from "./pcm";
