// The text-editing keys the web engine binds itself (select all, copy, cut, paste). WebKitGTK binds them by the
// letter the layout types, so with only a Cyrillic, Greek, Hebrew or Arabic layout they do nothing; Chromium
// binds them by the key's place. Where the layout types no Latin letter, the page asks the engine for the
// command itself, the key read as every other shortcut is read.

import { comboFromEvent } from './key_combo';

const ENGINE_COMMANDS: ReadonlyMap<string, string> = new Map([
  ['Ctrl+A', 'selectAll'],
  ['Ctrl+C', 'copy'],
  ['Ctrl+X', 'cut'],
  ['Ctrl+V', 'paste'],
]);

// For a key press whose default action is left to the engine, after the page's own handlers.
export function engineEditKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || /^[A-Za-z]$/.test(event.key)) return;
  const command = ENGINE_COMMANDS.get(comboFromEvent(event));
  // an engine that refuses the command (Chromium's paste from a page) keeps its own default action
  if (command !== undefined && document.execCommand(command)) event.preventDefault();
}
