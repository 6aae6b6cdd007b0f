// Extraction of chosen entries from a whole zip, by their central-directory records. Each entry is
// checked whole before it is handed out: its local header, its method, its size and its CRC-32. No
// translation here (this runs on the zip worker too): a problem names its English text and the entry.

import { Inflate } from 'fflate';
import { crc32 } from './zip_crc';
import { u16, u32, type ZipDirEntry } from './zip_directory';

const LOCAL_SIGNATURE = 0x04034b50;
const LOCAL_HEADER = 30;
const ENCRYPTED_FLAG = 0x0001;
const STORED = 0;
const DEFLATED = 8;
// Compressed bytes fed per step: a stream that inflates beyond its stated size is stopped within
// one step's output (at most about 1032 times the step).
const INFLATE_STEP = 64 * 1024;

export const entryProblems = {
  crc: 'Zip entry "{name}" is damaged (CRC-32 mismatch).',
  size: 'Zip entry "{name}" is damaged (size mismatch).',
  unreadable: 'Zip entry "{name}" is damaged (unreadable data).',
  encrypted: 'Zip entry "{name}" is encrypted, which is not supported.',
  method: 'Zip entry "{name}" uses compression method {method}, which is not supported.',
} as const;

export type EntryParams = Readonly<Record<string, string | number>>;

// `text` is the English text with its placeholders, `params` fill them.
export class ZipEntryError extends Error {
  constructor(
    readonly text: string,
    readonly params: EntryParams,
  ) {
    super(text.replace(/\{(\w+)\}/g, (whole, word: string) => String(params[word] ?? whole)));
    this.name = 'ZipEntryError';
  }
}

function problem(text: string, entry: ZipDirEntry): ZipEntryError {
  return new ZipEntryError(text, { name: entry.name, method: entry.method });
}

function packedData(zip: Uint8Array, entry: ZipDirEntry): Uint8Array {
  const at = entry.localOffset;
  if (at + LOCAL_HEADER > zip.length || u32(zip, at) !== LOCAL_SIGNATURE) throw problem(entryProblems.unreadable, entry);
  const start = at + LOCAL_HEADER + u16(zip, at + 26) + u16(zip, at + 28);
  const end = start + entry.compressedSize;
  if (end > zip.length) throw problem(entryProblems.unreadable, entry);
  return zip.subarray(start, end);
}

// Inflates in steps and stops as soon as the output passes the stated size.
function inflateEntry(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  const pieces: Uint8Array[] = [];
  let total = 0;
  const inflate = new Inflate((piece) => {
    pieces.push(piece);
    total += piece.length;
  });
  try {
    for (let at = 0; at < packed.length && total <= entry.size; at += INFLATE_STEP) {
      inflate.push(packed.subarray(at, at + INFLATE_STEP), at + INFLATE_STEP >= packed.length);
    }
    if (packed.length === 0) inflate.push(packed, true);
  } catch {
    throw problem(entryProblems.unreadable, entry);
  }
  if (total !== entry.size) throw problem(entryProblems.size, entry);
  const data = new Uint8Array(total);
  let filled = 0;
  for (const piece of pieces) {
    data.set(piece, filled);
    filled += piece.length;
  }
  return data;
}

function extractEntry(zip: Uint8Array, entry: ZipDirEntry): Uint8Array {
  if (entry.flags & ENCRYPTED_FLAG) throw problem(entryProblems.encrypted, entry);
  if (entry.method !== STORED && entry.method !== DEFLATED) throw problem(entryProblems.method, entry);
  const packed = packedData(zip, entry);
  // a copy of its own, so that the answer never holds (or sends to another thread) the whole zip
  const data = entry.method === STORED ? packed.slice() : inflateEntry(packed, entry);
  if (data.length !== entry.size) throw problem(entryProblems.size, entry);
  if (crc32(data) !== entry.crc) throw problem(entryProblems.crc, entry);
  return data;
}

// Stored name → bytes of each chosen entry; the first damaged entry fails the whole extraction.
export function extractEntries(zip: Uint8Array, entries: readonly ZipDirEntry[]): Map<string, Uint8Array> {
  const files = new Map<string, Uint8Array>();
  for (const entry of entries) files.set(entry.name, extractEntry(zip, entry));
  return files;
}
