import { describe, expect, it } from "vitest";
import { manualSendSlot, proactiveRequestSlot, speechPlaybackSlot, userChangesCharacter, userSends, userStartsSpeaking } from "./turn-taking";

describe("turn-taking", () => {
  it.each<[string, () => void, { manualSend: boolean; proactive: boolean; speech: boolean }]>([
    ["the user starts speaking", userStartsSpeaking, { manualSend: false, proactive: true, speech: true }],
    ["the user sends", userSends, { manualSend: false, proactive: true, speech: true }],
    ["the user changes character", userChangesCharacter, { manualSend: true, proactive: true, speech: true }],
  ])("%s aborts what gives way to it", (_name, act, aborted) => {
    const handles = {
      manualSend: manualSendSlot.replace(),
      proactive: proactiveRequestSlot.replace(),
      speech: speechPlaybackSlot.replace(),
    };
    act();
    expect({
      manualSend: handles.manualSend.signal.aborted,
      proactive: handles.proactive.signal.aborted,
      speech: handles.speech.signal.aborted,
    }).toEqual(aborted);
    for (const [slot, handle] of [
      [manualSendSlot, handles.manualSend],
      [proactiveRequestSlot, handles.proactive],
      [speechPlaybackSlot, handles.speech],
    ] as const)
      slot.release(handle);
  });
});
