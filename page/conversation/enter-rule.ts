import { useRef, type CompositionEvent, type KeyboardEvent } from "react";

export interface EnterKeyPress {
  key: string;
  shiftKey: boolean;
  /** The event's own report that a composition is in progress. */
  isComposing: boolean;
  keyCode: number;
}

export interface CompositionFlags {
  composing: boolean;
  /** A composition ended in the event turn now being handled. */
  justEnded: boolean;
}

// 229: the key went to an input method, whatever the composition flags say.
const IME_KEY_CODE = 229;

/** Whether this key press submits the input instead of its ordinary meaning. */
export function submitsOnEnter(press: EnterKeyPress, flags: CompositionFlags): boolean {
  if (press.key !== "Enter") return false;
  return !(press.shiftKey || press.isComposing || press.keyCode === IME_KEY_CODE || flags.composing || flags.justEnded);
}

type InputElement = HTMLTextAreaElement;

/** Key and composition handlers for a text input that submits on Enter. */
export function useEnterToSubmit(submit: () => void) {
  const flags = useRef<CompositionFlags>({ composing: false, justEnded: false });
  return {
    onCompositionStart: (_event: CompositionEvent<InputElement>) => {
      flags.current.composing = true;
    },
    onCompositionEnd: (_event: CompositionEvent<InputElement>) => {
      flags.current.composing = false;
      flags.current.justEnded = true;
      // Cleared right after the current event has been handled.
      setTimeout(() => {
        flags.current.justEnded = false;
      }, 0);
    },
    onKeyDown: (event: KeyboardEvent<InputElement>) => {
      const press = { key: event.key, shiftKey: event.shiftKey, isComposing: event.nativeEvent.isComposing, keyCode: event.keyCode };
      if (!submitsOnEnter(press, flags.current)) return;
      event.preventDefault();
      submit();
    },
  };
}
