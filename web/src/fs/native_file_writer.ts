// Writes of files on a desktop drive in pieces (fs_write): the pieces of one file share a tag and go one
// after another into a part file, which the last piece puts in place; fs_abort_write removes it. Also a
// file written as its bytes are made (a zip being packed, or rebuilt), never held whole in the page; a rebuilt
// one names the ranges of the file it replaces that it keeps, which the core copies where the file lies.

import { WRITE_PIECE_BYTES } from '../shell/core_limits';
import { CancelError } from '../ui/errors';
import { callFs, newWriteTag } from './core_calls';
import type { FileBody } from './file_body';
import type { FileSink, FileStamp, FsPath } from './vfs';

// A file on a desktop drive as fs_write names it: the drive, the path from its root, the drive's identity, for an
// item of a walk how many components of the path name the walk's root, and the identity of the folder listed (the
// walk's root, else the folder the file lies in).
export interface WriteTarget {
  drive: string;
  path: FsPath;
  mount?: string;
  root?: number;
  listed?: string;
}

// A range of the replaced file that goes before byte `at` of a piece's body: [at, offset, length].
type KeptRange = [number, number, number];

// One piece's description as fs_write reads it; `fields` are the optional members (replace, mode, the replaced
// file as it was read, the ranges of it that the piece keeps).
export interface WritePiece extends WriteTarget {
  tag: string;
  append: boolean;
  last: boolean;
  mtime: number;
  fields?: { replace?: false; mode?: number; base?: FileStamp; ranges?: KeptRange[] };
}

// The core's answer: null once stored, or how a kept taken name was found.
export function writePiece<T>(piece: WritePiece, body: FileBody): Promise<T> {
  const { fields, ...header } = piece;
  return callFs<T>('fs_write', body, { headers: { 'x-tbrx': encodeURIComponent(JSON.stringify({ ...header, ...fields })) } });
}

// The part file of a write given up; a failure to remove it is not the caller's. Known by its place alone, it
// goes also where the folder listed is no longer there.
export async function abortWrite(location: WriteTarget, tag: string): Promise<void> {
  const { listed: _listed, ...place } = location;
  await callFs('fs_abort_write', { ...place, tag }).catch(() => {});
}

// Pieces of at most this size: the browser copies a request's body on the page's thread, into memory it takes
// anew, which a larger piece holds up for longer (over 100 ms for 8 MiB where fresh memory comes slowly).
const PIECE = Math.min(WRITE_PIECE_BYTES, 1024 * 1024);
// A piece goes out early once this much has gathered while no piece is on its way.
const EARLY_PIECE = 256 * 1024;
// Kept ranges one piece names, which its header carries: well inside what the server takes of a header.
const MOST_RANGES = 256;

// Small bytes gather into a piece; a piece goes out while the next gathers, so that the page goes on making
// bytes during the round trip: when it is full, or early while nothing else is on its way, so that little is
// left to send at the close. Whole pieces of larger bytes go as they are, without a copy; gathering takes turns
// between two buffers, each taken again once its piece is stored. A failed piece fails the next write or the
// close. The bytes given must not change until the file is closed or aborted. Ranges kept of the replaced file
// go with the piece that gathers at the time, at their place among its bytes; one that goes on where the one
// before it ended joins it.
export class NativeFileWriter implements FileSink {
  private readonly tag = newWriteTag();
  readonly mtime = Date.now();
  private piece = new Uint8Array(PIECE);
  private filled = 0;
  private ranges: KeptRange[] = [];
  private started = false;
  // the gathering buffer whose piece is on its way, and one whose piece is stored
  private busy: Uint8Array<ArrayBuffer> | null = null;
  private idle: Uint8Array<ArrayBuffer> | null = null;
  private sending: Promise<unknown> = Promise.resolve();
  private inFlight = false;

  // Only over the file at the target as it was read (`base`), which it copies from.
  readonly keep?: (offset: number, length: number) => Promise<void>;

  constructor(
    private readonly target: WriteTarget,
    private readonly cancelled?: () => boolean,
    private readonly base?: FileStamp,
  ) {
    if (base) this.keep = (offset, length) => this.keepRange(offset, length);
  }

  async write(bytes: Uint8Array): Promise<void> {
    for (let at = 0; at < bytes.length; ) {
      if (this.filled === 0 && bytes.length - at >= PIECE) {
        await this.send(bytes.subarray(at, at + PIECE), false, null);
        at += PIECE;
        continue;
      }
      const taken = Math.min(bytes.length - at, PIECE - this.filled);
      this.piece.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === PIECE) await this.sendGathered(false);
    }
    if (!this.inFlight && this.filled >= EARLY_PIECE) await this.sendGathered(false);
  }

  private async keepRange(offset: number, length: number): Promise<void> {
    if (length === 0) return;
    const last = this.ranges.at(-1);
    if (last && last[0] === this.filled && last[1] + last[2] === offset) last[2] += length;
    else this.ranges.push([this.filled, offset, length]);
    if (this.ranges.length >= MOST_RANGES) await this.sendGathered(false);
  }

  // A write that kept ranges ends with an empty piece of its own: the copying is done before the last piece
  // goes, and a cancel until then leaves the old file as it was.
  async close(): Promise<void> {
    if (this.ranges.length > 0) await this.sendGathered(false);
    await this.sendGathered(true);
    await this.sending;
  }

  async abort(): Promise<void> {
    await this.sending.catch(() => {});
    await abortWrite(this.target, this.tag);
  }

  private async sendGathered(last: boolean): Promise<void> {
    const buffer = this.piece;
    const body = buffer.subarray(0, this.filled);
    this.filled = 0;
    await this.send(body, last, buffer);
    this.piece = last ? new Uint8Array(0) : (this.idle ?? new Uint8Array(PIECE));
    this.idle = null;
  }

  // Waits for the piece before (its failure is thrown here), then sends `body`; `buffer` is the gathering
  // buffer it lies in, if any.
  private async send(body: Uint8Array, last: boolean, buffer: Uint8Array<ArrayBuffer> | null): Promise<void> {
    await this.sending;
    if (this.cancelled?.()) throw new CancelError();
    this.idle = this.busy ?? this.idle;
    this.busy = buffer;
    const fields = { ...(this.base && !this.started && { base: this.base }), ...(this.ranges.length > 0 && { ranges: this.ranges }) };
    const header = { ...this.target, tag: this.tag, append: this.started, last, mtime: this.mtime, fields };
    this.started = true;
    this.ranges = [];
    // the page holds no shared memory
    this.sending = writePiece(header, body as Uint8Array<ArrayBuffer>);
    this.inFlight = true;
    // settled by the next send, the close or the abort
    this.sending.then(
      () => (this.inFlight = false),
      () => (this.inFlight = false),
    );
  }
}
