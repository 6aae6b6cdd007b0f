// Writes of files on a desktop drive in pieces (fs_write): the pieces of one file share a tag and go one
// after another into a part file, which the last piece puts in place; fs_abort_write removes it. Also a
// file written as its bytes are made (a zip being packed), never held whole in the page.

import { WRITE_PIECE_BYTES } from '../shell/core_limits';
import { CancelError } from '../ui/errors';
import { callFs, newWriteTag } from './core_calls';
import type { FileBody } from './file_body';
import type { FileSink, FsPath } from './vfs';

// A file on a desktop drive as fs_write names it: the drive, the path from its root, the drive's identity, and
// for an item of a walk how many components of the path name the walk's root.
export interface WriteTarget {
  drive: string;
  path: FsPath;
  mount?: string;
  root?: number;
}

// One piece's description as fs_write reads it; `fields` are the optional members (replace, mode).
export interface WritePiece extends WriteTarget {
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
export async function abortWrite(location: WriteTarget, tag: string): Promise<void> {
  await callFs('fs_abort_write', { ...location, tag }).catch(() => {});
}

// The bytes gather into pieces of the core's write size; a full piece goes out while the next gathers, so
// that the page goes on making bytes during the round trip. A failed piece fails the next write or the
// close.
export class NativeFileWriter implements FileSink {
  private readonly tag = newWriteTag();
  private readonly mtime = Date.now();
  private piece = new Uint8Array(WRITE_PIECE_BYTES);
  private filled = 0;
  private sentBytes = 0;
  private sending: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly target: WriteTarget,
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
  }

  async close(): Promise<void> {
    await this.send(true);
    await this.sending;
  }

  async abort(): Promise<void> {
    await this.sending.catch(() => {});
    await abortWrite(this.target, this.tag);
  }

  // Waits for the piece before (its failure is thrown here), then sends what has gathered.
  private async send(last: boolean): Promise<void> {
    await this.sending;
    if (this.cancelled?.()) throw new CancelError();
    const body = this.piece.subarray(0, this.filled);
    this.piece = new Uint8Array(last ? 0 : WRITE_PIECE_BYTES);
    this.filled = 0;
    const header = { ...this.target, tag: this.tag, append: this.sentBytes > 0, last, mtime: this.mtime };
    this.sentBytes += body.length;
    this.sending = writePiece(header, body);
    // settled by the next send, the close or the abort
    this.sending.catch(() => {});
  }
}
