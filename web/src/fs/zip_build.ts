// Builds a whole zip from a list of entries: new zips (packing, downloads) and the rebuild of a zip
// opened as a folder, whose untouched entries are carried over as they are stored. New entries are
// made on Unix with their mode; a name is written as its bytes, flagged as UTF-8 when it is UTF-8 beyond
// ASCII. Already-compressed kinds and tiny files are stored, the rest is Deflate level 6, on a worker for
// large files where workers exist. Entry bytes are fed in 1 MiB pieces, and large files let the page
// breathe between pieces.

import { ZipDeflate, ZipPassThrough, type ZipInputFile } from 'fflate';
import { CancelError } from '../ui/errors';
import { shownText } from '../ui/shown_text';
import { yieldToEventLoop } from '../ui/timers';
import { translateText } from '../ui/translate';
import { bytesOfName, isAscii, isUtf8 } from './name_bytes';
import { checkHeld } from './page_limits';
import { centralHeader, endRecords, localHeader, movedCentral, type NewRecord } from './zip_records';
import { DeflateWorker, workersAvailable } from './zip_worker_client';
import { DEFLATE_LEVEL } from './zip_worker_jobs';

// One new entry: `name` with "/" separators; `read` gives a file's bytes (absent: empty), a link's text
// when `link` is set; `mode` the Unix permission bits (absent: 0644 for files, 0755 for folders).
export interface ZipEntry {
  name: string;
  dir: boolean;
  mtime: number;
  size: number;
  mode?: number;
  link?: boolean;
  read?: () => Promise<Uint8Array>;
}

// An entry of another zip, written as it is stored there: its local record (header, data and data
// descriptor) and its central record, which keeps the local header's offset at `offsetField`.
export interface KeptEntry {
  local: Uint8Array;
  central: Uint8Array;
  offsetField: { at: number; wide: boolean };
}

export type BuildEntry = ZipEntry | KeptEntry;

// `heldAs`: the name of a zip that the page goes on holding once it is built (a zip opened as a
// folder), whose size the page's limit then bounds.
export interface ZipBuildHooks {
  cancelled?: () => boolean;
  onFile?: (entry: ZipEntry, index: number) => void;
  onBytes?: (bytes: number) => void;
  heldAs?: string;
}

const STORED_EXTS = new Set([
  'zip', 'jar', 'gz', 'bz2', 'xz', '7z', 'rar', 'zst', 'jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'mp3',
  'mp4', 'm4a', 'mkv', 'webm', 'ogg', 'flac', 'aac', 'mov', 'avi', 'docx', 'xlsx', 'pptx', 'odt', 'woff2',
]);
const SMALLEST_DEFLATED = 64;
const WORKER_ABOVE = 128 * 1024;
const PIECE = 1024 * 1024;
const LONGEST_NAME = 0xffff;
const FILE_TYPE = 0o100000;
const FOLDER_TYPE = 0o040000;
const LINK_TYPE = 0o120000;
const PERMISSIONS = 0o7777;
const FILE_MODE = 0o644;
const FOLDER_MODE = 0o755;
// Times a zip can carry in any time zone (MS-DOS years 1980 to 2099, local time).
const EARLIEST_TIME = Date.UTC(1980, 0, 2);
const LATEST_TIME = Date.UTC(2099, 11, 30);

function storedKind(name: string): boolean {
  return STORED_EXTS.has(name.slice(name.lastIndexOf('.') + 1).toLowerCase());
}

export function zipTime(mtime: number, buildTime: number): number {
  return mtime && mtime >= EARLIEST_TIME && mtime <= LATEST_TIME ? mtime : buildTime;
}

function isKept(entry: BuildEntry): entry is KeptEntry {
  return 'local' in entry;
}

// The stored form of a new entry's name and mode.
function newRecord(entry: ZipEntry, mtime: number): Omit<NewRecord, 'method' | 'flags' | 'crc' | 'compressedSize' | 'size'> {
  const name = bytesOfName(entry.dir && !entry.name.endsWith('/') ? entry.name + '/' : entry.name);
  if (name.length > LONGEST_NAME) throw new Error(translateText('The name "{name}" is too long for a zip entry.', { name: shownText(entry.name) }));
  const permissions = (entry.mode ?? (entry.dir ? FOLDER_MODE : FILE_MODE)) & PERMISSIONS;
  const type = entry.dir ? FOLDER_TYPE : entry.link ? LINK_TYPE : FILE_TYPE;
  return { name, utf8: !isAscii(name) && isUtf8(name), mtime, mode: type | permissions };
}

// The zip as it grows: its chunks, their total, the central records so far.
class ZipOutput {
  private readonly chunks: Uint8Array[] = [];
  private readonly centrals: Uint8Array[] = [];
  private offset = 0;

  constructor(private readonly heldAs: string | undefined) {}

  private add(chunk: Uint8Array): void {
    this.offset += chunk.length;
    if (this.heldAs !== undefined) checkHeld(this.heldAs, this.offset);
    this.chunks.push(chunk);
  }

  addNew(record: NewRecord, data: readonly Uint8Array[]): void {
    this.centrals.push(centralHeader(record, this.offset));
    this.add(localHeader(record));
    for (const piece of data) this.add(piece);
  }

  addKept(entry: KeptEntry): void {
    this.centrals.push(movedCentral(entry.central, entry.offsetField, this.offset));
    this.add(entry.local);
  }

  // The zip as one array: its writer sends views of it, where WebKit would read a Blob of the chunks slowly.
  finish(): Uint8Array<ArrayBuffer> {
    const start = this.offset;
    for (const central of this.centrals) this.add(central);
    this.add(endRecords(this.centrals.length, start, this.offset - start));
    const zip = new Uint8Array(this.offset);
    let at = 0;
    for (const chunk of this.chunks) {
      zip.set(chunk, at);
      at += chunk.length;
    }
    return zip;
  }
}

type Compressor = ZipInputFile & { push(piece: Uint8Array, last: boolean): void };

// `room` resolves when the compressor takes another piece; `finished` when its last output has come.
interface Compression {
  file: Compressor;
  room?: () => Promise<void>;
  finished?: Promise<void>;
}

function compressorFor(entry: ZipEntry, bytes: Uint8Array, deflateWorker: DeflateWorker | null, mtime: number): Compression {
  if (storedKind(entry.name) || bytes.length < SMALLEST_DEFLATED) return { file: new ZipPassThrough(entry.name) };
  if (deflateWorker && bytes.length > WORKER_ABOVE) {
    const onWorker = deflateWorker.file(entry.name, mtime);
    return { file: onWorker, room: () => onWorker.room(), finished: onWorker.finished };
  }
  return { file: new ZipDeflate(entry.name, { level: DEFLATE_LEVEL }) };
}

export async function buildZip(entries: readonly BuildEntry[], hooks: ZipBuildHooks = {}): Promise<Uint8Array<ArrayBuffer>> {
  const output = new ZipOutput(hooks.heldAs);
  const deflateWorker = workersAvailable() ? new DeflateWorker() : null;
  const buildTime = Date.now();
  const check = () => {
    if (hooks.cancelled?.()) throw new CancelError();
  };
  try {
    for (const [index, entry] of entries.entries()) {
      check();
      if (isKept(entry)) {
        output.addKept(entry);
        continue;
      }
      hooks.onFile?.(entry, index);
      const stored = newRecord(entry, zipTime(entry.mtime, buildTime));
      if (entry.dir) {
        output.addNew({ ...stored, method: 0, flags: 0, crc: 0, compressedSize: 0, size: 0 }, []);
        continue;
      }
      const bytes = entry.read ? await entry.read() : new Uint8Array(0);
      const { file, room, finished } = compressorFor(entry, bytes, deflateWorker, stored.mtime);
      const packed: Uint8Array[] = [];
      let failure: Error | null = null;
      file.ondata = (error, chunk) => {
        if (error) failure ??= error;
        else packed.push(chunk);
      };
      if (bytes.length === 0) file.push(bytes, true);
      for (let at = 0; at < bytes.length; at += PIECE) {
        check();
        if (room) await room();
        const piece = bytes.subarray(at, at + PIECE);
        file.push(piece, at + PIECE >= bytes.length);
        hooks.onBytes?.(piece.length);
        if (bytes.length > PIECE) await yieldToEventLoop();
      }
      if (finished) await finished;
      if (failure) throw failure;
      const compressedSize = packed.reduce((sum, chunk) => sum + chunk.length, 0);
      const record = { ...stored, method: file.compression, flags: file.flag ?? 0, crc: file.crc >>> 0, compressedSize, size: bytes.length };
      output.addNew(record, packed);
    }
    return output.finish();
  } finally {
    deflateWorker?.close();
  }
}
