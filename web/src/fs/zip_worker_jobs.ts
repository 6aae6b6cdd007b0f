// What the zip worker does, as plain functions of its messages, so that the page's tests can run them
// without a worker: Deflate of one file after another (each fed in pieces), and extraction of chosen
// entries from a whole zip.

import { ZipDeflate } from 'fflate';
import type { ZipDirEntry } from './zip_directory';
import { extractEntries, ZipEntryError, type EntryParams } from './zip_extract';

export const DEFLATE_LEVEL = 6;

export type ZipWorkerRequest =
  | { kind: 'deflate'; piece: Uint8Array; last: boolean }
  | { kind: 'extract'; zip: Uint8Array; entries: ZipDirEntry[] };

export type ZipWorkerReply =
  | { kind: 'deflated'; data: Uint8Array; last: boolean; crc: number; size: number }
  | { kind: 'extracted'; files: Map<string, Uint8Array> }
  | { kind: 'failed'; message: string; entryProblem?: { text: string; params: EntryParams } };

export type ReplyPost = (reply: ZipWorkerReply, transfer: Transferable[]) => void;

// Buffers that a reply can hand over instead of copying: only arrays that fill their whole buffer.
function ownBuffers(arrays: Iterable<Uint8Array>): Transferable[] {
  const buffers: Transferable[] = [];
  for (const a of arrays) if (a.byteOffset === 0 && a.byteLength === a.buffer.byteLength) buffers.push(a.buffer as ArrayBuffer);
  return buffers;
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
        const files = extractEntries(request.zip, request.entries);
        this.post({ kind: 'extracted', files }, ownBuffers(files.values()));
      }
    } catch (error) {
      this.deflating = null;
      this.post(failure(error), []);
    }
  }

  private deflate(piece: Uint8Array, last: boolean): void {
    if (!this.deflating) {
      const file = new ZipDeflate('', { level: DEFLATE_LEVEL });
      file.ondata = (error, data, final) => {
        if (error) throw error;
        this.post({ kind: 'deflated', data, last: final, crc: final ? file.crc : 0, size: final ? file.size : 0 }, []);
      };
      this.deflating = file;
    }
    const file = this.deflating;
    if (last) this.deflating = null;
    file.push(piece, last);
  }
}
