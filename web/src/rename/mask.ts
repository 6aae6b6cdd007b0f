// The mask language of the multi-rename tool: parts of the old name and extension picked by character
// ranges, a counter, the file's date and time, and the folder's name. A mask is compiled once and then
// expanded for every file, so a preview of many thousands of names stays quick.

import type { RenameEntry, RenameSettings } from './settings';

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// A name and its extension; folders and names whose only dot leads (.profile) have no extension.
export function splitNameExt(name: string, isDir: boolean): [string, string] {
  if (isDir) return [name, ''];
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return [name, ''];
  return [name.slice(0, dot), name.slice(dot + 1)];
}

// Whole characters, so an emoji or a letter with its accent counts as one.
export function charactersOf(text: string): string[] {
  // plain ASCII needs no segmentation
  if (/^[\x20-\x7e]*$/.test(text)) return text.split('');
  return Array.from(graphemes.segment(text), (part) => part.segment);
}

const RANGE_FORMS: readonly [RegExp, (chars: string[], a: number, b: number) => string[]][] = [
  [/^(-?\d+),(-?\d+)$/, (chars, a, b) => chars.slice(startAt(chars, a) - 1, Math.max(0, startAt(chars, a) - 1 + b))],
  [/^(-?\d+)-(-?\d+)$/, (chars, a, b) => chars.slice(startAt(chars, a) - 1, Math.max(0, position(chars, b)))],
  [/^(-?\d+)-$/, (chars, a) => chars.slice(startAt(chars, a) - 1)],
  [/^-(\d+)$/, (chars, b) => (b > 0 ? chars.slice(-b) : [])],
  [/^(\d+)$/, (chars, a) => (a >= 1 && a <= chars.length ? [chars[a - 1]] : [])],
];

// 1-based; a negative position counts from the end (-1 is the last character).
function position(chars: readonly string[], p: number): number {
  return p < 0 ? chars.length + p + 1 : p;
}

function startAt(chars: readonly string[], p: number): number {
  return Math.max(1, position(chars, p));
}

// 2-4, 2,3 (three from the second), -2 (the last two), 3, -3- (from the third last), 2--2.
export function charRange(text: string, range: string): string {
  for (const [form, pick] of RANGE_FORMS) {
    const found = form.exec(range);
    if (found) return pick(charactersOf(text), Number(found[1]), Number(found[2])).join('');
  }
  return '';
}

// What one file gives the masks: its name parts, its counter index and its date (made when asked).
export interface MaskInput {
  name: string;
  ext: string;
  index: number;
  date: () => Date;
}

export function maskInput(entry: RenameEntry, index: number): MaskInput {
  const [name, ext] = splitNameExt(entry.name, entry.isDir);
  let date: Date | null = null;
  // a file without a known time gets the present one
  return { name, ext, index, date: () => (date ??= new Date(entry.mtime === 0 ? Date.now() : entry.mtime)) };
}

type MaskPart = string | ((input: MaskInput) => string);

const TOKEN = /\[\[|\]\]|\[([A-Za-z])([^\]]*)\]/g;
const COUNTER_SPEC = /^(\d*)(?:\+(\d+))?(?::(\d+))?$/;

const two = (n: number) => String(n).padStart(2, '0');

const DATE_TOKENS: Record<string, (d: Date) => string> = {
  Y: (d) => String(d.getFullYear()).padStart(4, '0'),
  y: (d) => two(d.getFullYear() % 100),
  M: (d) => two(d.getMonth() + 1),
  D: (d) => two(d.getDate()),
  h: (d) => two(d.getHours()),
  n: (d) => two(d.getMinutes()),
  s: (d) => two(d.getSeconds()),
};

function counterPart(spec: string, settings: RenameSettings): MaskPart | null {
  const found = COUNTER_SPEC.exec(spec);
  if (!found) return null;
  const start = found[1] ? Number(found[1]) : settings.start;
  const step = found[2] ? Number(found[2]) : settings.step;
  const width = Math.max(1, found[3] ? Number(found[3]) : settings.digits);
  return ({ index }) => {
    const value = start + index * step;
    return (value < 0 ? '-' : '') + String(Math.abs(value)).padStart(width, '0');
  };
}

function tokenPart(whole: string, letter: string, rest: string, settings: RenameSettings, folder: string): MaskPart {
  switch (letter) {
    case 'N':
      return rest === '' ? ({ name }) => name : ({ name }) => charRange(name, rest);
    case 'E':
      return rest === '' ? ({ ext }) => ext : ({ ext }) => charRange(ext, rest);
    case 'C':
      return counterPart(rest, settings) ?? whole;
    case 'P':
      return folder;
  }
  const dateField = DATE_TOKENS[letter];
  return dateField ? ({ date }) => dateField(date()) : whole;
}

// The mask as literal texts and token functions, scanned once.
export function compileMask(mask: string, settings: RenameSettings, folder: string): (input: MaskInput) => string {
  const parts: MaskPart[] = [];
  let at = 0;
  for (const found of mask.matchAll(TOKEN)) {
    if (found.index > at) parts.push(mask.slice(at, found.index));
    const [whole, letter, rest] = found;
    if (whole === '[[') parts.push('[');
    else if (whole === ']]') parts.push(']');
    else parts.push(tokenPart(whole, letter, rest, settings, folder));
    at = found.index + whole.length;
  }
  if (at < mask.length) parts.push(mask.slice(at));
  if (parts.length === 1 && typeof parts[0] !== 'string') return parts[0];
  return (input) => {
    let out = '';
    for (const part of parts) out += typeof part === 'string' ? part : part(input);
    return out;
  };
}

export function expandMask(mask: string, entry: RenameEntry, index: number, settings: RenameSettings, folder: string): string {
  return compileMask(mask, settings, folder)(maskInput(entry, index));
}
