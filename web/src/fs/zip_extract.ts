// Entries of a whole zip, by their central-directory records: the packed data and the whole local
// record of an entry, its content checked whole before it is handed out (local header, method, size,
// CRC-32), and the head of an entry. No translation here (this runs on the zip worker too): a problem
// names its English text and the entry.

import { Inflate, inflateSync } from 'fflate';
import { crc32 } from './zip_crc';
import { u16, u32, type ZipDirEntry } from './zip_directory';

const LOCAL_SIGNATURE = 0x04034b50;
const DESCRIPTOR_SIGNATURE = 0x08074b50;
const LOCAL_HEADER = 30;
const ENCRYPTED_FLAG = 0x0001;
const DESCRIPTOR_FLAG = 0x0008;
const ZIP64_EXTRA_ID = 0x0001;
const STORED = 0;
const DEFLATED = 8;
// Compressed bytes fed per step: a stream that inflates beyond its stated size is stopped within
// one step's output (at most about 1032 times the step).
const INFLATE_STEP = 64 * 1024;
// A head read feeds smaller steps, so that it inflates at most a few MiB beyond the head.
const HEAD_STEP = 4 * 1024;
// What one byte of Deflate data can give at most (a length of 258 in two bits, with a little slack).
const LONGEST_EXPANSION = 1032;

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

// Where an entry's data starts, after its local header.
function dataStart(zip: Uint8Array, entry: ZipDirEntry): number {
  const at = entry.localOffset;
  if (at + LOCAL_HEADER > zip.length || u32(zip, at) !== LOCAL_SIGNATURE) throw problem(entryProblems.unreadable, entry);
  return at + LOCAL_HEADER + u16(zip, at + 26) + u16(zip, at + 28);
}

export function packedData(zip: Uint8Array, entry: ZipDirEntry): Uint8Array {
  const start = dataStart(zip, entry);
  const end = start + entry.compressedSize;
  if (end > zip.length) throw problem(entryProblems.unreadable, entry);
  return zip.subarray(start, end);
}

function hasZip64Field(zip: Uint8Array, entry: ZipDirEntry): boolean {
  const extra = entry.localOffset + LOCAL_HEADER + u16(zip, entry.localOffset + 26);
  const end = extra + u16(zip, entry.localOffset + 28);
  for (let at = extra; at + 4 <= end; at += 4 + u16(zip, at + 2)) if (u16(zip, at) === ZIP64_EXTRA_ID) return true;
  return false;
}

// The whole local record of an entry as stored: header, data, and the data descriptor that follows
// when flag bit 3 says so (with or without its signature, with 8-byte sizes beside a zip64 field).
export function localRecord(zip: Uint8Array, entry: ZipDirEntry): Uint8Array {
  let end = dataStart(zip, entry) + entry.compressedSize;
  if (entry.flags & DESCRIPTOR_FLAG) {
    const signed = end + 4 <= zip.length && u32(zip, end) === DESCRIPTOR_SIGNATURE;
    end += (signed ? 4 : 0) + 4 + (hasZip64Field(zip, entry) ? 16 : 8);
  }
  if (end > zip.length) throw problem(entryProblems.unreadable, entry);
  return zip.subarray(entry.localOffset, end);
}

function checkReadable(entry: ZipDirEntry): void {
  if (entry.flags & ENCRYPTED_FLAG) throw problem(entryProblems.encrypted, entry);
  if (entry.method !== STORED && entry.method !== DEFLATED) throw problem(entryProblems.method, entry);
}

// Inflates in steps of `step` packed bytes and stops once the output passes `most` bytes; answers the
// output and whether the stream ended.
function inflatePart(packed: Uint8Array, entry: ZipDirEntry, most: number, step: number): { data: Uint8Array; ended: boolean } {
  const pieces: Uint8Array[] = [];
  let total = 0;
  let ended = false;
  const inflate = new Inflate((piece, final) => {
    pieces.push(piece);
    total += piece.length;
    ended ||= final;
  });
  try {
    for (let at = 0; at < packed.length && total <= most; at += step) {
      inflate.push(packed.subarray(at, at + step), at + step >= packed.length);
    }
    if (packed.length === 0) inflate.push(packed, true);
  } catch {
    throw problem(entryProblems.unreadable, entry);
  }
  return { data: joined(pieces, total), ended };
}

function joined(pieces: readonly Uint8Array[], total: number): Uint8Array {
  if (pieces.length === 1) return pieces[0];
  const data = new Uint8Array(total);
  let filled = 0;
  for (const piece of pieces) {
    data.set(piece, filled);
    filled += piece.length;
  }
  return data;
}

// A stream of at most one step inflated at once into a buffer of the stated size and one byte more, so
// that a longer stream shows; the stepwise inflater would make a buffer of over 128 KiB for each entry,
// which costs many small entries far more than their unpacking. A size that the stream cannot reach is
// refused before anything is made for it.
function inflateSmall(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  if (entry.size > packed.length * LONGEST_EXPANSION) throw problem(entryProblems.size, entry);
  // no stream at all gives nothing (the inflater would answer the buffer it was given)
  if (packed.length === 0) return packed.slice();
  try {
    return inflateSync(packed, { out: new Uint8Array(entry.size + 1) });
  } catch {
    throw problem(entryProblems.unreadable, entry);
  }
}

function inflateEntry(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  if (packed.length <= INFLATE_STEP) return inflateSmall(packed, entry);
  return inflatePart(packed, entry, entry.size, INFLATE_STEP).data;
}

// An entry's whole content from its packed bytes, checked against its size and CRC-32.
export function unpackEntry(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  checkReadable(entry);
  // a copy of its own, so that the answer never holds (or sends to another thread) the whole zip
  const data = entry.method === STORED ? packed.slice() : inflateEntry(packed, entry);
  if (data.length !== entry.size) throw problem(entryProblems.size, entry);
  if (crc32(data) !== entry.crc) throw problem(entryProblems.crc, entry);
  return data;
}

export function extractEntry(zip: Uint8Array, entry: ZipDirEntry): Uint8Array {
  return unpackEntry(packedData(zip, entry), entry);
}

// At most `limit` bytes from the start of an entry, never inflating much more than that. A head that
// holds the whole entry is checked as a whole one is.
export function extractHead(zip: Uint8Array, entry: ZipDirEntry, limit: number): Uint8Array {
  checkReadable(entry);
  if (entry.size <= limit) return extractEntry(zip, entry);
  const packed = packedData(zip, entry);
  if (entry.method === STORED) return packed.slice(0, limit);
  const { data, ended } = inflatePart(packed, entry, limit, HEAD_STEP);
  if (ended && data.length < limit) throw problem(entryProblems.size, entry);
  return data.length > limit ? data.slice(0, limit) : data;
}
