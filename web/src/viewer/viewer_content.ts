// What the viewer's content area holds for a file: a text or hex block, or a picture, a player or a
// document frame at the file's address.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';
import type { Media } from './media_kinds';
import { hexDump, looksBinary, viewLimit } from './text_bytes';
import { readFileText } from './text_form';

// The marker of a cut text is the same in every language.
const TRUNCATED = '\n\n... file truncated for viewing ...';

// The browser lays out a block of text only when it comes into view (content-visibility), so the
// text is cut into blocks of at most this many rows and characters: 4 MiB of text then shows at once
// instead of after seconds of layout. A line longer than ROW_CHARS continues on the next row, since
// laying out one line of megabytes takes the browser seconds as well.
const CHUNK_ROWS = 512;
const CHUNK_CHARS = 65_536;
const ROW_CHARS = 16_384;

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

function displayRows(text: string): string[] {
  const rows: string[] = [];
  for (const line of text.split('\n')) {
    let at = 0;
    while (line.length - at > ROW_CHARS) {
      const end = isLowSurrogate(line.charCodeAt(at + ROW_CHARS)) ? at + ROW_CHARS - 1 : at + ROW_CHARS;
      rows.push(line.slice(at, end));
      at = end;
    }
    rows.push(line.slice(at));
  }
  return rows;
}

function chunk(rows: readonly string[]): HTMLElement {
  const el = createEl('span', { cls: 'v-chunk', text: rows.join('\n') });
  // the height of a block not yet laid out: its rows at the text's line height
  el.style.setProperty('--rows', String(rows.length));
  return el;
}

function textChunks(text: string): HTMLElement[] {
  const chunks: HTMLElement[] = [];
  let rows: string[] = [];
  let chars = 0;
  for (const row of displayRows(text)) {
    if (rows.length > 0 && (rows.length === CHUNK_ROWS || chars + row.length > CHUNK_CHARS)) {
      chunks.push(chunk(rows));
      rows = [];
      chars = 0;
    }
    rows.push(row);
    chars += row.length;
  }
  chunks.push(chunk(rows));
  return chunks;
}

// Read as the editor reads it: UTF-8, or Latin-1 when the bytes are not UTF-8.
function textOf(bytes: Uint8Array): string {
  const cut = bytes.length > viewLimit;
  const { text } = readFileText(bytes.subarray(0, viewLimit), cut);
  return cut ? text + TRUNCATED : text;
}

// Binary bytes are always shown in hex; wrapping applies to text only.
export function textBlock(bytes: Uint8Array, hex: boolean, wrap: boolean): HTMLElement {
  const asHex = hex || looksBinary(bytes);
  const cls = wrap && !asHex ? 'v-text wrap' : 'v-text';
  return createEl('pre', { cls }, textChunks(asHex ? hexDump(bytes) : textOf(bytes)));
}

// `onFail` runs when the browser cannot show the file (damaged, unsupported, too large to decode),
// so the viewer says so instead of leaving an empty area. A player that fails says that it cannot play the
// file: which formats it plays depends on the browser and the system, not on the file alone.
export function mediaElement(media: Media, url: string, name: string, onFail: (reason: string) => void): HTMLElement {
  const on = { error: () => onFail(translateText('The file is damaged or its format is not supported.')) };
  const played = { error: () => onFail(translateText('The built-in player cannot play this file.')) };
  switch (media.kind) {
    case 'image':
      return createEl('img', { cls: 'v-img', attrs: { alt: name, decoding: 'async', src: url }, on });
    case 'pdf':
      return createEl('iframe', { cls: 'v-pdf', attrs: { title: name, src: url } });
    case 'audio':
      return createEl('audio', { cls: 'v-img', attrs: { controls: '', src: url }, on: played });
    case 'video':
      return createEl('video', { cls: 'v-img', attrs: { controls: '', src: url }, on: played });
  }
}
