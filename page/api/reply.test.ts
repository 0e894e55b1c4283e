import { describe, expect, it } from "vitest";
import { replyText, type Reply } from "./reply";

const audio = { audioBase64: "UklGRg==", text: "spoken" };

describe("replyText", () => {
  it.each<[string, Reply, string | undefined]>([
    ["top-level text wins", { text: "shown", audio }, "shown"],
    ["the spoken text stands in when the top-level text is missing", { audio }, "spoken"],
    ["the spoken text stands in when the top-level text is null", { text: null, audio }, "spoken"],
    ["an empty top-level text shows nothing even with a spoken text", { text: "", audio }, ""],
    ["no text anywhere", { audio: { audioBase64: "UklGRg==" } }, undefined],
  ])("%s", (_, reply, expected) => {
    expect(replyText(reply)).toBe(expected);
  });
});
