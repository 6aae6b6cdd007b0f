// The page's side of the zip worker: whether workers can be used, zip entries whose Deflate runs on a
// worker, and extraction on a worker. The worker module is bundled by Vite from its own file. A worker
// that cannot start (a policy of the web view, a missing file) costs speed, never the result: the work
// is then done in the page.

import { coreFailure } from '../shell/core_failure';
import { ZipDeflate, type AsyncFlateStreamHandler, type FlateError, type ZipInputFile } from 'fflate';
import type { ZipDirEntry } from './zip_directory';
import { unpackEntry, ZipEntryError } from './zip_extract';
import { DEFLATE_LEVEL, type ZipWorkerReply, type ZipWorkerRequest } from './zip_worker_jobs';

// Test environments have no real workers, even where they pretend to.
export function workersAvailable(): boolean {
  return typeof Worker !== 'undefined' && !navigator.userAgent.includes('jsdom');
}

function startWorker(): Worker {
  return new Worker(new URL('./zip_worker.ts', import.meta.url), { type: 'module' });
}

// A worker that deflates the files of one zip, one after another; its owner ends it with `close`.
export class DeflateWorker {
  private worker: Worker | null = null;
  private broken = false;
  private current: WorkerDeflateFile | null = null;

  file(filename: string, mtime: number): WorkerDeflateFile {
    this.current = new WorkerDeflateFile(filename, mtime, this.broken ? null : this);
    return this.current;
  }

  send(request: ZipWorkerRequest, transfer: Transferable[]): void {
    if (!this.worker) {
      this.worker = startWorker();
      this.worker.onmessage = (event: MessageEvent<ZipWorkerReply>) => this.current?.receive(event.data);
      this.worker.onerror = this.worker.onmessageerror = () => this.breakDown();
    }
    this.worker.postMessage(request, transfer);
  }

  private breakDown(): void {
    this.broken = true;
    this.close();
    this.current?.workerLost();
  }

  close(): void {
    this.worker?.terminate();
    this.worker = null;
  }
}

// Pieces sent to the worker and not yet taken by it: enough to keep it busy, few enough that a large file
// is never queued whole in its mailbox.
const PIECES_AHEAD = 2;

// One Deflate entry for the zip writer, fed in pieces of the original bytes; `finished` settles when
// its last compressed piece has reached the writer. The feeder waits for `room` before each piece.
export class WorkerDeflateFile implements ZipInputFile {
  size = 0;
  crc = 0;
  readonly compression = 8;
  readonly flag = 0; // the flag bits of Deflate level 6
  ondata?: AsyncFlateStreamHandler;
  readonly finished: Promise<void>;
  private settle!: (error: Error | null) => void;
  private readonly pieces: { piece: Uint8Array; last: boolean }[] = [];
  private replied = false;
  private ended = false;
  private local: ZipDeflate | null = null;
  private untaken = 0;
  private wake: (() => void) | null = null;

  constructor(
    readonly filename: string,
    readonly mtime: number,
    private worker: DeflateWorker | null,
  ) {
    this.finished = new Promise((resolve, reject) => {
      this.settle = (error) => {
        this.ended = true;
        if (error) reject(error);
        else resolve();
      };
    });
    this.finished.catch(() => {});
    if (!worker) this.deflateHere();
  }

  // `own`: the piece's buffer is the piece's alone, the caller's no longer, and may go to the worker as it is.
  push(piece: Uint8Array, last: boolean, own = false): void {
    if (this.local) return this.local.push(piece, last);
    // until the worker answers, the pieces are kept for starting over in the page
    if (!this.replied) this.pieces.push({ piece, last });
    // A message carries the whole buffer behind a view: the piece goes as bytes of its own, handed over.
    const whole = own && this.replied && piece.byteOffset === 0 && piece.byteLength === piece.buffer.byteLength;
    const sent = whole ? piece : piece.slice();
    this.untaken++;
    this.worker!.send({ kind: 'deflate', piece: sent, last }, [sent.buffer]);
  }

  // Resolves once the worker has room for another piece.
  async room(): Promise<void> {
    while (this.untaken >= PIECES_AHEAD && !this.local && !this.ended) await new Promise<void>((resolve) => (this.wake = resolve));
  }

  private release(): void {
    const wake = this.wake;
    this.wake = null;
    wake?.();
  }

  receive(reply: ZipWorkerReply): void {
    if (reply.kind === 'failed') return this.fail(new Error(reply.message));
    if (reply.kind !== 'taken' && reply.kind !== 'deflated') return;
    // a worker that answers is running: the pieces kept for starting over in the page can go
    this.replied = true;
    this.pieces.length = 0;
    if (reply.kind === 'taken') {
      this.untaken--;
      return this.release();
    }
    this.deliver(reply.data, reply.last, reply.crc, reply.size);
  }

  // Before the worker answered anything, the file starts over in the page.
  workerLost(): void {
    if (this.ended) return;
    if (this.replied) return this.fail(coreFailure('zipWorkerStopped'));
    this.deflateHere();
    for (const { piece, last } of this.pieces.splice(0)) this.local!.push(piece, last);
    this.release();
  }

  private deflateHere(): void {
    this.worker = null;
    const local = new ZipDeflate(this.filename, { level: DEFLATE_LEVEL });
    local.ondata = (error, data, last) => {
      if (error) this.fail(error);
      else this.deliver(data, last, local.crc, local.size);
    };
    this.local = local;
  }

  private deliver(data: Uint8Array, last: boolean, crc: number, size: number): void {
    if (last) {
      this.crc = crc;
      this.size = size;
    }
    this.ondata?.(null, data, last);
    if (last) this.settle(null);
  }

  private fail(error: Error): void {
    this.ondata?.(error as FlateError, null as unknown as Uint8Array, true);
    this.settle(error);
    this.release();
  }
}

function failureOf(reply: Extract<ZipWorkerReply, { kind: 'failed' }>): Error {
  return reply.entryProblem ? new ZipEntryError(reply.entryProblem.text, reply.entryProblem.params) : new Error(reply.message);
}

// One entry unpacked from its packed bytes on a worker of its own. Only a copy of those bytes goes to
// the worker: a message carries the whole buffer behind an array, which here is the whole zip.
export function unpackOnWorker(packed: Uint8Array, entry: ZipDirEntry): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const own = packed.slice();
    const worker = startWorker();
    const end = (outcome: () => void) => {
      worker.terminate();
      outcome();
    };
    worker.onmessage = (event: MessageEvent<ZipWorkerReply>) => {
      const reply = event.data;
      if (reply.kind === 'extracted') end(() => resolve(reply.data));
      else if (reply.kind === 'failed') end(() => reject(failureOf(reply)));
    };
    worker.onerror = worker.onmessageerror = () => {
      end(() => {
        try {
          resolve(unpackEntry(packed, entry));
        } catch (error) {
          reject(error);
        }
      });
    };
    worker.postMessage({ kind: 'extract', packed: own, entry } satisfies ZipWorkerRequest, [own.buffer]);
  });
}
