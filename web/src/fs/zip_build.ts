// Builds a whole zip from a list of entries: new zips (packing, downloads) and the rebuild of a zip
// opened as a folder. Already-compressed kinds and tiny files are stored; the rest is Deflate level 6,
// on a worker for large files where workers exist. Entry bytes are fed in 1 MiB pieces, and large
// files let the page breathe between pieces.

import { Zip, ZipDeflate, ZipPassThrough, type ZipInputFile } from 'fflate';
import { CancelError } from '../ui/errors';
import { yieldToEventLoop } from '../ui/timers';
import { DeflateWorker, workersAvailable } from './zip_worker_client';
import { DEFLATE_LEVEL } from './zip_worker_jobs';

// One entry: `name` with "/" separators; `read` gives a file's bytes (absent: empty).
export interface ZipEntry {
  name: string;
  dir: boolean;
  mtime: number;
  size: number;
  read?: () => Promise<Uint8Array>;
}

export interface ZipBuildHooks {
  cancelled?: () => boolean;
  onFile?: (entry: ZipEntry, index: number) => void;
  onBytes?: (bytes: number) => void;
}

const STORED_EXTS = new Set([
  'zip', 'jar', 'gz', 'bz2', 'xz', '7z', 'rar', 'zst', 'jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'mp3',
  'mp4', 'm4a', 'mkv', 'webm', 'ogg', 'flac', 'aac', 'mov', 'avi', 'docx', 'xlsx', 'pptx', 'odt', 'woff2',
]);
const SMALLEST_DEFLATED = 64;
const WORKER_ABOVE = 128 * 1024;
const PIECE = 1024 * 1024;
// Times a zip can carry in any time zone (MS-DOS years 1980 to 2099, local time).
const EARLIEST_TIME = Date.UTC(1980, 0, 2);
const LATEST_TIME = Date.UTC(2099, 11, 30);

function storedKind(name: string): boolean {
  return STORED_EXTS.has(name.slice(name.lastIndexOf('.') + 1).toLowerCase());
}

export function zipTime(mtime: number, buildTime: number): number {
  return mtime && mtime >= EARLIEST_TIME && mtime <= LATEST_TIME ? mtime : buildTime;
}

function storedFile(name: string, mtime: number): ZipPassThrough {
  const file = new ZipPassThrough(name);
  file.mtime = mtime;
  return file;
}

export async function buildZip(entries: readonly ZipEntry[], hooks: ZipBuildHooks = {}): Promise<Blob> {
  const chunks: Uint8Array[] = [];
  let failure: Error | null = null;
  let ended!: () => void;
  const end = new Promise<void>((resolve) => (ended = resolve));
  const writer = new Zip((error, chunk, last) => {
    if (error) failure ??= error;
    else chunks.push(chunk);
    if (error || last) ended();
  });
  const deflateWorker = workersAvailable() ? new DeflateWorker() : null;
  const buildTime = Date.now();
  const check = () => {
    if (hooks.cancelled?.()) throw new CancelError();
    if (failure) throw failure;
  };
  try {
    for (const [index, entry] of entries.entries()) {
      check();
      hooks.onFile?.(entry, index);
      const mtime = zipTime(entry.mtime, buildTime);
      if (entry.dir) {
        const folder = storedFile(entry.name.endsWith('/') ? entry.name : entry.name + '/', mtime);
        writer.add(folder);
        folder.push(new Uint8Array(0), true);
        continue;
      }
      const bytes = entry.read ? await entry.read() : new Uint8Array(0);
      let file: ZipInputFile & { push(piece: Uint8Array, last: boolean): void };
      let finished: Promise<void> | null = null;
      if (storedKind(entry.name) || bytes.length < SMALLEST_DEFLATED) file = storedFile(entry.name, mtime);
      else if (deflateWorker && bytes.length > WORKER_ABOVE) {
        const onWorker = deflateWorker.file(entry.name, mtime);
        finished = onWorker.finished;
        file = onWorker;
      } else {
        const deflated = new ZipDeflate(entry.name, { level: DEFLATE_LEVEL });
        deflated.mtime = mtime;
        file = deflated;
      }
      writer.add(file);
      if (bytes.length === 0) file.push(bytes, true);
      for (let at = 0; at < bytes.length; at += PIECE) {
        check();
        const piece = bytes.subarray(at, at + PIECE);
        file.push(piece, at + PIECE >= bytes.length);
        hooks.onBytes?.(piece.length);
        if (bytes.length > PIECE) await yieldToEventLoop();
      }
      if (finished) await finished;
      check();
    }
    writer.end();
    await end;
    if (failure) throw failure;
    return new Blob(chunks as BlobPart[], { type: 'application/zip' });
  } catch (error) {
    writer.terminate();
    throw error;
  } finally {
    deflateWorker?.close();
  }
}
