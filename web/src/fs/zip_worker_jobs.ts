// What the zip worker does, as plain functions of its messages, so that the page's tests can run them
// without a worker: Deflate of one file after another (each fed in pieces), and the unpacking of one
// entry from its packed bytes.

import { ZipDeflate } from 'fflate';
import type { ZipDirEntry } from './zip_directory';
import { unpackEntry, ZipEntryError, type EntryParams } from './zip_extract';

export const DEFLATE_LEVEL = 6;

export type ZipWorkerRequest =
  | { kind: 'deflate'; piece: Uint8Array; last: boolean }
  | { kind: 'extract'; packed: Uint8Array; entry: ZipDirEntry };

// 'taken': the worker has started on the next piece of the file it deflates.
export type ZipWorkerReply =
  | { kind: 'taken' }
  | { kind: 'deflated'; data: Uint8Array; last: boolean; crc: number; size: number }
  | { kind: 'extracted'; data: Uint8Array }
  | { kind: 'failed'; message: string; entryProblem?: { text: string; params: EntryParams } };

export type ReplyPost = (reply: ZipWorkerReply, transfer: Transferable[]) => void;

// A reply hands its buffer over instead of copying it when the array fills the whole buffer.
function ownBuffer(data: Uint8Array): Transferable[] {
  return data.byteOffset === 0 && data.byteLength === data.buffer.byteLength ? [data.buffer as ArrayBuffer] : [];
}

// A damaged entry travels as its text and params, so that the page can translate it.
function failure(error: unknown): ZipWorkerReply {
  if (error instanceof ZipEntryError) return { kind: 'failed', message: error.message, entryProblem: { text: error.text, params: error.params } };
  return { kind: 'failed', message: error instanceof Error ? error.message : String(error) };
}

// One worker serves one message at a time, in order; a file's pieces end with the one marked last.
export class ZipWorkerJobs {
  private deflating: ZipDeflate | null = null;

  constructor(private readonly post: ReplyPost) {}

  handle(request: ZipWorkerRequest): void {
    try {
      if (request.kind === 'deflate') this.deflate(request.piece, request.last);
      else {
        const data = unpackEntry(request.packed, request.entry);
        this.post({ kind: 'extracted', data }, ownBuffer(data));
      }
    } catch (error) {
      this.deflating = null;
      this.post(failure(error), []);
    }
  }

  private deflate(piece: Uint8Array, last: boolean): void {
    this.post({ kind: 'taken' }, []);
    if (!this.deflating) {
      const file = new ZipDeflate('', { level: DEFLATE_LEVEL });
      file.ondata = (error, data, final) => {
        if (error) throw error;
        this.post({ kind: 'deflated', data, last: final, crc: final ? file.crc : 0, size: final ? file.size : 0 }, ownBuffer(data));
      };
      this.deflating = file;
    }
    const file = this.deflating;
    if (last) this.deflating = null;
    file.push(piece, last);
  }
}
