// File bytes as the viewer and the editor see them: the binary test and the hex dump.

import { groupDigits } from '../ui/format';
import { translateText } from '../ui/translate';

// The size of a head read, the most text shown, and the editor's large-file threshold.
export const viewLimit = 4 * 1024 * 1024;

const SNIFF_BYTES = 8192;
const HEX_LIMIT = 262_144;
const HEX_WIDTH = 47; // 16 bytes as two digits each, one blank between
const HEX_DIGITS = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, '0'));

// Bell, backspace, tab, line breaks, form feed and escape occur in text; the other controls do not.
function isCountedControl(byte: number): boolean {
  return (byte >= 1 && byte <= 6) || (byte >= 14 && byte <= 26) || (byte >= 28 && byte <= 31);
}

// Judged on the first 8192 bytes: any NUL, or more than 10 % counted control bytes.
export function looksBinary(bytes: Uint8Array): boolean {
  const count = Math.min(bytes.length, SNIFF_BYTES);
  let controls = 0;
  for (let i = 0; i < count; i++) {
    const byte = bytes[i];
    if (byte === 0) return true;
    if (isCountedControl(byte)) controls++;
  }
  return controls * 10 > count;
}

function dumpLine(bytes: Uint8Array, offset: number): string {
  let hex = '';
  let chars = '';
  for (let i = 0; i < bytes.length; i++) {
    const byte = bytes[i];
    hex += (i > 0 ? ' ' : '') + HEX_DIGITS[byte];
    chars += byte >= 32 && byte <= 126 ? String.fromCharCode(byte) : '.';
  }
  return `${offset.toString(16).padStart(8, '0')}  ${hex.padEnd(HEX_WIDTH)}  ${chars}`;
}

// Sixteen bytes a line; the bytes beyond `limit` are counted on a last line.
export function hexDump(bytes: Uint8Array, limit = HEX_LIMIT): string {
  const dumped = Math.min(bytes.length, limit);
  const lines: string[] = [];
  for (let offset = 0; offset < dumped; offset += 16) {
    lines.push(dumpLine(bytes.subarray(offset, Math.min(offset + 16, dumped)), offset));
  }
  if (bytes.length > dumped) {
    lines.push(translateText('... {n} more bytes not shown', { n: groupDigits(bytes.length - dumped) }));
  }
  return lines.join('\n');
}
