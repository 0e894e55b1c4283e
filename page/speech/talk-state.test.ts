import { beforeEach, describe, expect, it } from "vitest";
import { useTalkState } from "./talk-state";

describe("TalkState", () => {
  beforeEach(() => useTalkState.setState({ talkingCount: 0, mouth: "closed" }));

  it("closes the mouth when the last playback ends and never counts below 0", () => {
    const talk = useTalkState.getState();
    talk.decTalking();
    talk.incTalking();
    talk.incTalking();
    talk.setMouth("a");
    talk.decTalking();
    expect(useTalkState.getState()).toMatchObject({ talkingCount: 1, mouth: "a" });
    talk.decTalking();
    expect(useTalkState.getState()).toMatchObject({ talkingCount: 0, mouth: "closed" });
  });

  it("notifies on every setMouth, also with the same shape", () => {
    const seen: string[] = [];
    const unsubscribe = useTalkState.subscribe((state) => seen.push(state.mouth));
    useTalkState.getState().setMouth("o");
    useTalkState.getState().setMouth("o");
    unsubscribe();
    expect(seen).toEqual(["o", "o"]);
  });
});
