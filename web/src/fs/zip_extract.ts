// An entry's content from its packed data, checked whole before it is handed out (method, size, CRC-32), and
// the head of an entry inflated from the start of its data. No translation here (this runs on the zip worker
// too): a problem names its English text and the entry.

import { Inflate, inflateSync } from 'fflate';
import { crc32 } from './zip_crc';
import type { ZipDirEntry } from './zip_directory';
import { DEFLATED, STORED } from './zip_format';

const ENCRYPTED_FLAG = 0x0001;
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

export function entryProblem(text: string, entry: ZipDirEntry): ZipEntryError {
  return new ZipEntryError(text, { name: entry.name, method: entry.method });
}


export function checkReadable(entry: ZipDirEntry): void {
  if (entry.flags & ENCRYPTED_FLAG) throw entryProblem(entryProblems.encrypted, entry);
  if (entry.method !== STORED && entry.method !== DEFLATED) throw entryProblem(entryProblems.method, entry);
}

// Inflates packed data pushed in pieces, each fed in steps of `step` bytes, and stops taking more once the
// output passes `most` bytes.
class PartInflater {
  private readonly pieces: Uint8Array[] = [];
  private total = 0;
  ended = false;
  private readonly inflate = new Inflate((piece, final) => {
    this.pieces.push(piece);
    this.total += piece.length;
    this.ended ||= final;
  });

  constructor(
    private readonly entry: ZipDirEntry,
    private readonly most: number,
    private readonly step: number,
  ) {}

  get full(): boolean {
    return this.total > this.most || this.ended;
  }

  // `last`: the piece ends the packed data.
  push(packed: Uint8Array, last: boolean): void {
    try {
      for (let at = 0; at < packed.length && !this.full; at += this.step) {
        this.inflate.push(packed.subarray(at, at + this.step), last && at + this.step >= packed.length);
      }
      if (packed.length === 0 && last) this.inflate.push(packed, true);
    } catch {
      throw entryProblem(entryProblems.unreadable, this.entry);
    }
  }

  data(): Uint8Array {
    return joined(this.pieces, this.total);
  }
}

function inflatePart(packed: Uint8Array, entry: ZipDirEntry, most: number, step: number): Uint8Array {
  const inflater = new PartInflater(entry, most, step);
  inflater.push(packed, true);
  return inflater.data();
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
  if (entry.size > packed.length * LONGEST_EXPANSION) throw entryProblem(entryProblems.size, entry);
  // no stream at all gives nothing (the inflater would answer the buffer it was given)
  if (packed.length === 0) return packed.slice();
  try {
    return inflateSync(packed, { out: new Uint8Array(entry.size + 1) });
  } catch {
    throw entryProblem(entryProblems.unreadable, entry);
  }
}

function inflateEntry(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  if (packed.length <= INFLATE_STEP) return inflateSmall(packed, entry);
  return inflatePart(packed, entry, entry.size, INFLATE_STEP);
}

// An entry's whole content from its packed bytes, checked against its size and CRC-32.
export function unpackEntry(packed: Uint8Array, entry: ZipDirEntry): Uint8Array {
  checkReadable(entry);
  // a copy of its own, so that the answer never holds (or sends to another thread) the whole zip
  const data = entry.method === STORED ? packed.slice() : inflateEntry(packed, entry);
  if (data.length !== entry.size) throw entryProblem(entryProblems.size, entry);
  if (crc32(data) !== entry.crc) throw entryProblem(entryProblems.crc, entry);
  return data;
}

// The head of a Deflate entry: at most `limit` bytes, never inflating much more than that, from its packed
// data pushed piece by piece from the start until it is `full`.
export class HeadInflater {
  private readonly inflater: PartInflater;

  constructor(
    private readonly entry: ZipDirEntry,
    private readonly limit: number,
  ) {
    this.inflater = new PartInflater(entry, limit, HEAD_STEP);
  }

  get full(): boolean {
    return this.inflater.full;
  }

  push(packed: Uint8Array, last: boolean): void {
    this.inflater.push(packed, last);
  }

  head(): Uint8Array {
    const data = this.inflater.data();
    if (this.inflater.ended && data.length < this.limit) throw entryProblem(entryProblems.size, this.entry);
    return data.length > this.limit ? data.slice(0, this.limit) : data;
  }
}
