// The form a text file has on disk (its character set, a byte-order mark, its line ends), so that the
// editor shows the file as text with line feeds and writes back every byte the user did not change.

import { translateText } from '../ui/translate';

export type LineEnd = '\n' | '\r\n' | '\r';

export interface TextForm {
  // Latin-1 is the form of a file that is not valid UTF-8: every byte is one character and back.
  charset: 'utf-8' | 'latin-1';
  bom: boolean;
  // The end a new line gets: the file's own, or its most frequent one when it mixes them.
  lineEnd: LineEnd;
  // The end of each line of a file that mixes them, in order; null when all are `lineEnd`.
  lineEnds: LineEnd[] | null;
}

export interface FileText {
  text: string; // line breaks as single line feeds, as a text area holds them
  form: TextForm;
}

const BOM = [0xef, 0xbb, 0xbf];
const LINE_BREAK = /\r\n|\r|\n/g;

// Bytes 0x80 to 0x9F as Windows-1252 reads them, which is what browsers mean by "latin1": letters and
// signs, and the five it leaves undefined as themselves. Every byte stays one character of its own.
const LATIN1_HIGH = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];
const latin1Codes = Uint16Array.from({ length: 256 }, (_, byte) => (byte >= 0x80 && byte < 0xa0 ? LATIN1_HIGH[byte - 0x80] : byte));
const latin1Bytes = new Map(LATIN1_HIGH.map((code, i) => [code, 0x80 + i]));

export const newFileForm: TextForm = { charset: 'utf-8', bom: false, lineEnd: '\n', lineEnds: null };

// A character the file's character set cannot hold; the save fails with it and writes nothing.
export class UnwritableText extends Error {
  constructor(char: string) {
    super(translateText('Latin-1 has no "{char}"', { char }));
  }
}

function startsWithBom(bytes: Uint8Array): boolean {
  return BOM.every((byte, i) => bytes[i] === byte);
}

// `cut`: the bytes end where a read stopped, so a character they cut off is left out rather than making
// the whole text not UTF-8.
function utf8OrNull(bytes: Uint8Array, cut: boolean): string | null {
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes, { stream: cut });
  } catch {
    return null;
  }
}

function mostFrequent(ends: LineEnd[]): LineEnd {
  const counts = new Map<LineEnd, number>();
  for (const end of ends) counts.set(end, (counts.get(end) ?? 0) + 1);
  return [...counts].reduce((best, entry) => (entry[1] > best[1] ? entry : best))[0];
}

function lineEndsOf(raw: string): Pick<TextForm, 'lineEnd' | 'lineEnds'> {
  if (!raw.includes('\r')) return { lineEnd: '\n', lineEnds: null };
  const ends = (raw.match(LINE_BREAK) ?? []) as LineEnd[];
  const lineEnd = mostFrequent(ends);
  return { lineEnd, lineEnds: ends.some((end) => end !== lineEnd) ? ends : null };
}

// `cut`: the bytes are the head of a longer file (the viewer's).
export function readFileText(bytes: Uint8Array, cut = false): FileText {
  const bom = startsWithBom(bytes);
  const utf8 = utf8OrNull(bom ? bytes.subarray(BOM.length) : bytes, cut);
  const raw = utf8 ?? latin1Text(bytes);
  const form: TextForm = { charset: utf8 === null ? 'latin-1' : 'utf-8', bom: bom && utf8 !== null, ...lineEndsOf(raw) };
  return { text: form.lineEnd === '\n' && !form.lineEnds ? raw : raw.replace(LINE_BREAK, '\n'), form };
}

function latin1Text(bytes: Uint8Array): string {
  const codes = new Uint16Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) codes[i] = latin1Codes[bytes[i]];
  return new TextDecoder('utf-16le').decode(codes);
}

function latin1Encoded(text: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    const byte = code < 0x80 || (code >= 0xa0 && code <= 0xff) ? code : latin1Bytes.get(code);
    if (byte === undefined) throw new UnwritableText(String.fromCodePoint(text.codePointAt(i)!));
    bytes[i] = byte;
  }
  return bytes;
}

// The ends of `lines` in a file that mixes them: lines before the first change and after the last keep
// the ends they had in `before`, and so do the changed lines when their number stayed; other lines get the
// form's `lineEnd`.
function mixedLineEnds(lines: readonly string[], before: readonly string[], form: TextForm): LineEnd[] {
  const shift = lines.length - before.length;
  let head = 0;
  while (head < Math.min(lines.length, before.length) && lines[head] === before[head]) head++;
  let tail = 0;
  while (tail < Math.min(lines.length, before.length) - head && lines[lines.length - 1 - tail] === before[before.length - 1 - tail]) tail++;
  const ends: LineEnd[] = [];
  for (let i = 0; i < lines.length - 1; i++) {
    const was = i < head || shift === 0 ? i : i >= lines.length - tail ? i - shift : -1;
    ends.push(was >= 0 && was < before.length - 1 ? form.lineEnds![was] : form.lineEnd);
  }
  return ends;
}

function withLineEnds(lines: readonly string[], ends: LineEnd[] | null, lineEnd: LineEnd): string {
  if (!ends) return lines.join(lineEnd);
  const parts = [lines[0]];
  for (let i = 1; i < lines.length; i++) parts.push(ends[i - 1], lines[i]);
  return parts.join('');
}

// Encoded once into a buffer large enough for any text (three bytes at most per UTF-16 unit), after the
// byte-order mark when there is one: far quicker than encoding and then copying behind the mark.
function utf8Encoded(text: string, bom: boolean): Uint8Array<ArrayBuffer> {
  const start = bom ? BOM.length : 0;
  const buffer = new Uint8Array(start + text.length * 3);
  buffer.set(bom ? BOM : []);
  const { written } = new TextEncoder().encodeInto(text, buffer.subarray(start));
  return buffer.subarray(0, start + written);
}

// The bytes of `lines` (the text without its line feeds) in the file's form, and the form the file has
// once they are written. `reference` holds the lines as the file held them (after loading or the last
// save). Throws UnwritableText.
export function writeFileText(lines: readonly string[], reference: readonly string[], form: TextForm): { bytes: Uint8Array<ArrayBuffer>; form: TextForm } {
  const lineEnds = form.lineEnds && mixedLineEnds(lines, reference, form);
  const body = withLineEnds(lines, lineEnds, form.lineEnd);
  const bytes = form.charset === 'latin-1' ? latin1Encoded(body) : utf8Encoded(body, form.bom);
  return { bytes, form: { ...form, lineEnds } };
}
