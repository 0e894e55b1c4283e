import { beforeEach, describe, expect, it } from "vitest";
import { MESSAGE_LIMIT, newMessage, useConversationStore } from "./conversation-store";

describe("conversation store", () => {
  beforeEach(() => useConversationStore.setState({ messages: [] }));

  it("keeps the last 200 messages: the 201st drops the first, in order", () => {
    const { append } = useConversationStore.getState();
    for (let i = 0; i <= MESSAGE_LIMIT; i++) append(newMessage("user", "manual", `m${i}`));
    const texts = useConversationStore.getState().messages.map((message) => message.text);
    expect(texts).toHaveLength(200);
    expect(texts[0]).toBe("m1");
    expect(texts[199]).toBe("m200");
  });
});
