// What the zip worker does, as plain functions of its messages, so that the page's tests can run them
// without a worker: Deflate of one file after another (each fed in pieces), and extraction of chosen
// entries from a whole zip.

import { unzipSync, ZipDeflate } from 'fflate';

export const DEFLATE_LEVEL = 6;

export type ZipWorkerRequest =
  | { kind: 'deflate'; piece: Uint8Array; last: boolean }
  | { kind: 'extract'; zip: Uint8Array; names: string[] };

export type ZipWorkerReply =
  | { kind: 'deflated'; data: Uint8Array; last: boolean; crc: number; size: number }
  | { kind: 'extracted'; files: Record<string, Uint8Array> }
  | { kind: 'failed'; message: string };

export type ReplyPost = (reply: ZipWorkerReply, transfer: Transferable[]) => void;

// Buffers that a reply can hand over instead of copying: only arrays that fill their whole buffer.
function ownBuffers(arrays: Iterable<Uint8Array>): Transferable[] {
  const buffers: Transferable[] = [];
  for (const a of arrays) if (a.byteOffset === 0 && a.byteLength === a.buffer.byteLength) buffers.push(a.buffer as ArrayBuffer);
  return buffers;
}

export function extractEntries(zip: Uint8Array, names: readonly string[]): Record<string, Uint8Array> {
  const wanted = new Set(names);
  return unzipSync(zip, { filter: (file) => wanted.has(file.name) });
}

// One worker serves one message at a time, in order; a file's pieces end with the one marked last.
export class ZipWorkerJobs {
  private deflating: ZipDeflate | null = null;

  constructor(private readonly post: ReplyPost) {}

  handle(request: ZipWorkerRequest): void {
    try {
      if (request.kind === 'deflate') this.deflate(request.piece, request.last);
      else {
        const files = extractEntries(request.zip, request.names);
        this.post({ kind: 'extracted', files }, ownBuffers(Object.values(files)));
      }
    } catch (error) {
      this.deflating = null;
      this.post({ kind: 'failed', message: error instanceof Error ? error.message : String(error) }, []);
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
