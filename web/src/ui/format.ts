// Formatting of sizes, numbers, dates and bytes for the page.

import { findLanguage } from './languages';

const SIZE_UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

// The decimals are chosen from the value before rounding, so 1,048,575 bytes read 1024 KB.
export function humanSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${SIZE_UNITS[unit]}`;
}

// Made once: a number format is costly to build, and job windows group digits many times a second.
const grouping = new Intl.NumberFormat('en-US', { maximumFractionDigits: 3 });

// The groups are joined by a no-break space: it looks like a blank, but keeps the number one run, so
// right-to-left text cannot turn its groups around.
export function groupDigits(n: number): string {
  return grouping.format(n).replace(/,/g, '\u00a0');
}

// A figure of several runs ("2024-03-05  14:07") as one left-to-right piece inside right-to-left text.
export function figuresInOrder(text: string): string {
  return findLanguage().rtl && text !== '' ? `\u2066${text}\u2069` : text;
}

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

// Local time as 2024-03-05  14:07; 0 means "no time known".
export function formatDate(ms?: number): string {
  if (!ms) return '';
  const d = new Date(ms);
  const day = `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())}`;
  return `${day}  ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`;
}

// A leading dot starts a hidden name, not an extension.
export function extOf(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return '';
  return name.slice(dot + 1).toLowerCase();
}

export function toHex(bytes: ArrayBuffer | Uint8Array): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let text = '';
  for (const byte of view) text += byte.toString(16).padStart(2, '0');
  return text;
}
