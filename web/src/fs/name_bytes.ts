// Names as bytes. The page's names are text in which a byte that is not part of valid UTF-8 (and each
// byte of a character that is itself an escape character) stands as the character U+10FF00 + byte, as
// the core hands them over (README, "Names that are not UTF-8"). Zip entries store names as bytes, so
// the zip code turns names into bytes and back by the same rule.

const ESCAPE_BASE = 0x10ff00;
const FIRST_ESCAPE = 0x10ff80;
const LAST_ESCAPE = 0x10ffff;

const HAS_ESCAPE = /[\u{10FF80}-\u{10FFFF}]/u;

const encoder = new TextEncoder();
// a leading byte-order mark is part of a name, never dropped
const strictDecoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// Length of the well-formed UTF-8 sequence at `at`, or 0 when none starts there.
function sequenceLength(bytes: Uint8Array, at: number): number {
  const lead = bytes[at];
  if (lead < 0x80) return 1;
  let length: number;
  let low = 0x80;
  let high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead === 0xe0) low = 0xa0;
    if (lead === 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead === 0xf0) low = 0x90;
    if (lead === 0xf4) high = 0x8f;
  } else return 0;
  if (at + length > bytes.length) return 0;
  const second = bytes[at + 1];
  if (second < low || second > high) return 0;
  for (let i = 2; i < length; i++) if ((bytes[at + i] & 0xc0) !== 0x80) return 0;
  return length;
}

function codePoint(bytes: Uint8Array, at: number, length: number): number {
  if (length === 1) return bytes[at];
  let code = bytes[at] & (0xff >> (length + 1));
  for (let i = 1; i < length; i++) code = (code << 6) | (bytes[at + i] & 0x3f);
  return code;
}

function escaped(byte: number): string {
  return String.fromCodePoint(ESCAPE_BASE + byte);
}

export function isUtf8(bytes: Uint8Array): boolean {
  try {
    strictDecoder.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

export function isAscii(bytes: Uint8Array): boolean {
  return bytes.every((byte) => byte < 0x80);
}

// The page's name for stored name bytes.
export function nameOfBytes(bytes: Uint8Array): string {
  let name = '';
  for (let at = 0; at < bytes.length; ) {
    const length = sequenceLength(bytes, at);
    if (length === 0) {
      name += escaped(bytes[at++]);
      continue;
    }
    const code = codePoint(bytes, at, length);
    name += code >= FIRST_ESCAPE && code <= LAST_ESCAPE ? Array.from(bytes.subarray(at, at + length), escaped).join('') : String.fromCodePoint(code);
    at += length;
  }
  return name;
}

// The bytes a page name stands for: nameOfBytes(b) gives back b.
export function bytesOfName(name: string): Uint8Array {
  // most names hold no escape: one encode, where one per character costs a zip of many files seconds
  if (!HAS_ESCAPE.test(name)) return encoder.encode(name);
  const out: number[] = [];
  for (const char of name) {
    const code = char.codePointAt(0)!;
    if (code >= FIRST_ESCAPE && code <= LAST_ESCAPE) out.push(code - ESCAPE_BASE);
    else for (const byte of encoder.encode(char)) out.push(byte);
  }
  return Uint8Array.from(out);
}
