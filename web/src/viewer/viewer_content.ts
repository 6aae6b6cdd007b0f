// What the viewer's content area holds for a file: a text or hex block, or a picture, a player or a
// document frame at the file's address.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';
import type { Media } from './media_kinds';
import { decodeText, hexDump, looksBinary, viewLimit } from './text_bytes';

// The marker of a cut text is the same in every language.
const TRUNCATED = '\n\n... file truncated for viewing ...';

function textOf(bytes: Uint8Array): string {
  const text = decodeText(bytes.subarray(0, viewLimit));
  return bytes.length > viewLimit ? text + TRUNCATED : text;
}

// Binary bytes are always shown in hex; wrapping applies to text only.
export function textBlock(bytes: Uint8Array, hex: boolean, wrap: boolean): HTMLElement {
  const asHex = hex || looksBinary(bytes);
  const cls = wrap && !asHex ? 'v-text wrap' : 'v-text';
  return createEl('pre', { cls, text: asHex ? hexDump(bytes) : textOf(bytes) });
}

// `onFail` runs when the browser cannot show the file (damaged, unsupported, too large to decode),
// so the viewer says so instead of leaving an empty area.
export function mediaElement(media: Media, url: string, name: string, onFail: (reason: string) => void): HTMLElement {
  const on = { error: () => onFail(translateText('The file is damaged or its format is not supported.')) };
  switch (media.kind) {
    case 'image':
      return createEl('img', { cls: 'v-img', attrs: { alt: name, decoding: 'async', src: url }, on });
    case 'pdf':
      return createEl('iframe', { cls: 'v-pdf', attrs: { title: name, src: url } });
    case 'audio':
      return createEl('audio', { cls: 'v-img', attrs: { controls: '', src: url }, on });
    case 'video':
      return createEl('video', { cls: 'v-img', attrs: { controls: '', src: url }, on });
  }
}
