// Text the editor holds and has not saved, and the editor's own question before it would go: what closing the
// window, quitting and leaving the page in a browser go through first. One editor is open at a time.

import type { Bridge } from '../shell/bridge';
import { modalOpen } from '../ui/modal';

export interface OpenEditor {
  // the text differs from what was last read or saved
  unsaved(): boolean;
  // Closes the editor as Esc does, asking "Unsaved changes" first where there are; true once it is closed
  // (saved, or not to be saved), false when the user goes back to editing.
  close(): Promise<boolean>;
}

let editor: OpenEditor | null = null;
let held = false;
const listeners = new Set<(unsaved: boolean) => void>();

export function setOpenEditor(open: OpenEditor | null): void {
  editor = open;
  noteUnsaved();
}

// The editor calls this after each change of its text.
export function noteUnsaved(): void {
  const now = editor?.unsaved() ?? false;
  if (now === held) return;
  held = now;
  for (const listener of listeners) listener(now);
}

export function editorOpen(): boolean {
  return editor !== null;
}

export function holdsUnsavedText(): boolean {
  return held;
}

// Called whenever the editor starts or stops holding unsaved text.
export function onUnsavedChange(listener: (unsaved: boolean) => void): void {
  listeners.add(listener);
}

// True when nothing unsaved would be lost: no editor, or it closed after its question.
export async function mayLeave(): Promise<boolean> {
  return editor === null || editor.close();
}

// Closes the desktop window once nothing unsaved would be lost; the user may go back to editing instead. While
// a question is open, the one the user is answering stands and a close request waits for the next try.
export async function closeWindowAsked(bridge: Bridge): Promise<void> {
  if (modalOpen()) return;
  if (await mayLeave()) await bridge.closeWindow();
}
