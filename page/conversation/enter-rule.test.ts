import { describe, expect, it } from "vitest";
import { submitsOnEnter, type CompositionFlags, type EnterKeyPress } from "./enter-rule";

const enter: EnterKeyPress = { key: "Enter", shiftKey: false, isComposing: false, keyCode: 13 };
const idle: CompositionFlags = { composing: false, justEnded: false };

describe("Enter rule", () => {
  it.each<[string, Partial<EnterKeyPress>, Partial<CompositionFlags>, boolean]>([
    ["plain Enter submits", {}, {}, true],
    ["Shift+Enter keeps the newline", { shiftKey: true }, {}, false],
    ["the event reports a composition", { isComposing: true }, {}, false],
    ["key code 229 (went to the input method)", { keyCode: 229 }, {}, false],
    ["a composition is open", {}, { composing: true }, false],
    ["a composition ended in this event turn", {}, { justEnded: true }, false],
    ["another key", { key: "a", keyCode: 65 }, {}, false],
  ])("%s", (_name, press, flags, submits) => {
    expect(submitsOnEnter({ ...enter, ...press }, { ...idle, ...flags })).toBe(submits);
  });
});
