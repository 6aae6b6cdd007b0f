// Writes of files on a desktop drive in pieces (fs_write): the pieces of one file share a tag and go one
// after another into a part file, which the last piece puts in place; fs_abort_write removes it. Also a
// file written as its bytes are made (a zip being packed), never held whole in the page.

import { WRITE_PIECE_BYTES } from '../shell/core_limits';
import { CancelError } from '../ui/errors';
import { callFs, newWriteTag } from './core_calls';
import { driveLocation, type DesktopDrive } from './dvx_calls';
import type { FileBody } from './file_body';
import type { FileSink, FsPath } from './vfs';

// One piece's description as fs_write reads it; `fields` are the optional members (replace, mode).
export interface WritePiece {
  drive: string;
  path: FsPath;
  mount?: string;
  tag: string;
  append: boolean;
  last: boolean;
  mtime: number;
  fields?: { replace?: false; mode?: number };
}

// The core's answer: null once stored, or how a kept taken name was found.
export function writePiece<T>(piece: WritePiece, body: FileBody): Promise<T> {
  const { fields, ...header } = piece;
  return callFs<T>('fs_write', body, { headers: { 'x-tbrx': encodeURIComponent(JSON.stringify({ ...header, ...fields })) } });
}

// The part file of a write given up; a failure to remove it is not the caller's.
export async function abortWrite(location: { drive: string; path: FsPath; mount?: string }, tag: string): Promise<void> {
  await callFs('fs_abort_write', { ...location, tag }).catch(() => {});
}

// A piece goes out early once this much has gathered while no piece is on its way.
const EARLY_PIECE = 1024 * 1024;

// The bytes gather into pieces of at most the core's write size; a piece goes out while the next gathers, so
// that the page goes on making bytes during the round trip: when it is full, or early while nothing else is
// on its way, so that little is left to send at the close. A failed piece fails the next write or the close.
export class NativeFileWriter implements FileSink {
  private readonly tag = newWriteTag();
  private readonly mtime = Date.now();
  private piece = new Uint8Array(WRITE_PIECE_BYTES);
  private filled = 0;
  private sentBytes = 0;
  private sending: Promise<unknown> = Promise.resolve();
  private inFlight = false;

  constructor(
    private readonly drive: DesktopDrive,
    private readonly path: FsPath,
    private readonly cancelled?: () => boolean,
  ) {}

  async write(bytes: Uint8Array): Promise<void> {
    for (let at = 0; at < bytes.length; ) {
      const taken = Math.min(bytes.length - at, this.piece.length - this.filled);
      this.piece.set(bytes.subarray(at, at + taken), this.filled);
      this.filled += taken;
      at += taken;
      if (this.filled === this.piece.length) await this.send(false);
    }
    if (!this.inFlight && this.filled >= EARLY_PIECE) await this.send(false);
  }

  async close(): Promise<void> {
    await this.send(true);
    await this.sending;
  }

  async abort(): Promise<void> {
    await this.sending.catch(() => {});
    await abortWrite(driveLocation(this.drive, this.path), this.tag);
  }

  // Waits for the piece before (its failure is thrown here), then sends what has gathered.
  private async send(last: boolean): Promise<void> {
    await this.sending;
    if (this.cancelled?.()) throw new CancelError();
    const body = this.piece.subarray(0, this.filled);
    this.piece = new Uint8Array(last ? 0 : WRITE_PIECE_BYTES);
    this.filled = 0;
    const header = { ...driveLocation(this.drive, this.path), tag: this.tag, append: this.sentBytes > 0, last, mtime: this.mtime };
    this.sentBytes += body.length;
    this.sending = writePiece(header, body);
    this.inFlight = true;
    // settled by the next send, the close or the abort
    this.sending.then(
      () => (this.inFlight = false),
      () => (this.inFlight = false),
    );
  }
}
