// How the zip writer compresses one new entry: already-compressed kinds and tiny files stored, the rest
// Deflate level 6, on a worker for large files where workers exist. Each compressor is fed pieces of the
// entry and hands its output to `ondata`; the writer waits for `room` before a piece and for `finished`
// before it takes the figures (CRC-32, sizes) of the entry.

import { deflateSync, ZipDeflate, ZipPassThrough, type AsyncFlateStreamHandler, type ZipInputFile } from 'fflate';
import { concat } from '../shell/stream_frames';
import { crc32 } from './zip_crc';
import type { DeflateWorker } from './zip_worker_client';
import { DEFLATE_LEVEL } from './zip_worker_jobs';

const STORED_EXTS = new Set([
  'zip', 'jar', 'gz', 'bz2', 'xz', '7z', 'rar', 'zst', 'jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'mp3',
  'mp4', 'm4a', 'mkv', 'webm', 'ogg', 'flac', 'aac', 'mov', 'avi', 'docx', 'xlsx', 'pptx', 'odt', 'woff2',
]);
const SMALLEST_DEFLATED = 64;
const WORKER_ABOVE = 128 * 1024;

export type Compressor = ZipInputFile & { push(piece: Uint8Array, last: boolean): void };

// `pushOwn`, where the compressor can take a piece's buffer as it is (a worker): feeds a piece that is the
// writer's alone, whatever its size.
export interface Compression {
  file: Compressor;
  room?: () => Promise<void>;
  finished?: Promise<void>;
  pushOwn?: (piece: Uint8Array, last: boolean) => void;
}

function storedKind(name: string): boolean {
  return STORED_EXTS.has(name.slice(name.lastIndexOf('.') + 1).toLowerCase());
}

// A small file deflated in one step once its last piece came. The streaming deflater makes a hash table of
// 2 MiB and more buffers for every file, which costs a folder of small files far more than their Deflate.
class WholeDeflate implements Compressor {
  size = 0;
  crc = 0;
  readonly compression = 8;
  readonly flag = 0; // the flag bits of Deflate level 6
  ondata?: AsyncFlateStreamHandler;
  private readonly pieces: Uint8Array[] = [];

  constructor(readonly filename: string) {}

  push(piece: Uint8Array, last: boolean): void {
    this.pieces.push(piece);
    this.size += piece.length;
    if (!last) return;
    const bytes = concat(this.pieces);
    this.crc = crc32(bytes);
    this.ondata?.(null, deflateSync(bytes, { level: DEFLATE_LEVEL }), true);
  }
}

// A file the page would deflate whole in one step: where its source can deflate it as it reads it (the core
// does, for a desktop drive), the page takes the stream as it comes instead.
export function deflatedWhole(name: string, size: number): boolean {
  return !storedKind(name) && size >= SMALLEST_DEFLATED && size <= WORKER_ABOVE;
}

// `size`: the entry's size as far as it is known before its bytes come.
export function compressorFor(name: string, size: number, deflateWorker: DeflateWorker | null, mtime: number): Compression {
  if (storedKind(name) || size < SMALLEST_DEFLATED) return { file: new ZipPassThrough(name) };
  if (size <= WORKER_ABOVE) return { file: new WholeDeflate(name) };
  if (deflateWorker) {
    const onWorker = deflateWorker.file(name, mtime);
    return { file: onWorker, room: () => onWorker.room(), finished: onWorker.finished, pushOwn: (piece, last) => onWorker.push(piece, last, true) };
  }
  return { file: new ZipDeflate(name, { level: DEFLATE_LEVEL }) };
}
