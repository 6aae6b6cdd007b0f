// Writes a zip from a list of entries: new zips (packing, downloads) and the rebuild of a zip opened as a
// folder, whose untouched entries are carried over as they are stored. New entries are made on Unix with
// their mode; a name is written as its bytes, flagged as UTF-8 when it is UTF-8 beyond ASCII. Entry bytes
// are fed to their compressor (zip_compressors.ts) in 1 MiB pieces, and large files let the page breathe
// between pieces. The zip goes to a sink as it is made: built whole in memory, or written out while it
// is made (packing onto a desktop drive), where an entry whose compressed data passes a few MiB goes
// out while it is compressed instead of being held whole.

import { concat } from '../shell/stream_frames';
import { CancelError } from '../ui/errors';
import { shownText } from '../ui/shown_text';
import { yieldToEventLoop } from '../ui/timers';
import { translateText } from '../ui/translate';
import { bytesOfName, isAscii, isUtf8 } from './name_bytes';
import { checkHeld } from './page_limits';
import { compressorFor } from './zip_compressors';
import { centralHeader, checkZipLength, dataDescriptor, described, describedLocalHeader, endRecords, localHeader, movedCentral, renamedRecords, type NewRecord } from './zip_records';
import { DeflateWorker, workersAvailable } from './zip_worker_client';
import { DEFLATED } from './zip_format';

// One new entry: `name` with "/" separators; `read` gives a file's bytes (absent: empty), a link's text
// when `link` is set, or `pieces` gives them one piece after another, each the writer's alone (it may
// hand the piece's buffer over to its worker), or `deflated` gives them already compressed; `mode` the Unix
// permission bits (absent: 0644 for files, 0755 for folders).
export interface ZipEntry {
  name: string;
  dir: boolean;
  mtime: number;
  size: number;
  mode?: number;
  link?: boolean;
  read?: () => Promise<Uint8Array>;
  pieces?: () => AsyncIterable<Uint8Array>;
  deflated?: () => Promise<DeflatedFile>;
}

// A file as a Deflate entry holds it: its CRC-32, its size and its raw Deflate stream.
export interface DeflatedFile {
  crc: number;
  size: number;
  data: Uint8Array;
}

// An entry of another zip, written as it is stored there: its local header with name and extra field, the rest
// of its local record (data and data descriptor) piece by piece, and its central record, which keeps the
// local header's offset at `offsetField`. `stored`: where its local record lies in that zip, the header from
// `head` (absent once the header is changed), the rest from `body` to `end`.
export interface KeptEntry {
  head: Uint8Array;
  body: () => AsyncIterable<Uint8Array>;
  central: Uint8Array;
  offsetField: { at: number; wide: boolean };
  stored?: { head?: number; body: number; end: number };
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

// Where a zip goes as it is made; each `write` is awaited before more bytes come. A sink that `streams`
// takes an entry while it is compressed; otherwise every entry is written whole. A sink that replaces the zip
// its kept entries come from may `keep` bytes `start` to `end` of that zip where it lies, unhanded. A sink
// that `holds` records is told, before they go, of the bytes of each record the zip has at `at` (a local
// header, kept or new, a data descriptor, and last its directory with its end records), never to be changed.
export interface ZipSink {
  readonly streams: boolean;
  write(bytes: Uint8Array): Promise<void> | void;
  keep?(start: number, end: number): Promise<void>;
  holds?(at: number, bytes: Uint8Array): void;
}

const PIECE = 1024 * 1024;
// Compressed data held for one entry before it goes out while it is compressed, where the sink takes that.
const HELD_ENTRY = 8 * 1024 * 1024;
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

export function zipTime(mtime: number, buildTime: number): number {
  return mtime && mtime >= EARLIEST_TIME && mtime <= LATEST_TIME ? mtime : buildTime;
}

function isKept(entry: BuildEntry): entry is KeptEntry {
  return 'head' in entry;
}

// What a new entry's records hold before its data is compressed.
type Stored = Omit<NewRecord, 'method' | 'flags' | 'crc' | 'compressedSize' | 'size'>;

// The stored bytes of an entry's name (a folder's end in "/"), and whether they are flagged as UTF-8.
function storedName(name: string, dir: boolean): { name: Uint8Array; utf8: boolean } {
  const bytes = bytesOfName(dir && !name.endsWith('/') ? name + '/' : name);
  if (bytes.length > LONGEST_NAME) throw new Error(translateText('The name "{name}" is too long for a zip entry.', { name: shownText(name) }));
  return { name: bytes, utf8: !isAscii(bytes) && isUtf8(bytes) };
}

// The stored form of a new entry's name and mode.
function newRecord(entry: ZipEntry, mtime: number): Stored {
  const permissions = (entry.mode ?? (entry.dir ? FOLDER_MODE : FILE_MODE)) & PERMISSIONS;
  const type = entry.dir ? FOLDER_TYPE : entry.link ? LINK_TYPE : FILE_TYPE;
  return { ...storedName(entry.name, entry.dir), mtime, mode: type | permissions };
}

// An entry of another zip under a new name, its data as stored: a rename costs no unpacking.
export function keptUnder(entry: KeptEntry, name: string, dir: boolean): KeptEntry {
  const stored = storedName(name, dir);
  const records = renamedRecords(entry, stored.name, stored.utf8);
  return { ...records, body: entry.body, ...(entry.stored && { stored: { body: entry.stored.body, end: entry.stored.end } }) };
}

// The zip as it goes out: its length so far and its central records.
class ZipOutput {
  private readonly centrals: Uint8Array[] = [];
  private offset = 0;

  constructor(
    private readonly sink: ZipSink,
    private readonly heldAs: string | undefined,
  ) {}

  get streams(): boolean {
    return this.sink.streams;
  }

  async add(chunk: Uint8Array): Promise<void> {
    this.grow(chunk.length);
    await this.sink.write(chunk);
  }

  private async addRecord(record: Uint8Array): Promise<void> {
    this.sink.holds?.(this.offset, record);
    await this.add(record);
  }

  private grow(length: number): void {
    this.offset += length;
    checkZipLength(this.offset);
    if (this.heldAs !== undefined) checkHeld(this.heldAs, this.offset);
  }

  private async keep(start: number, end: number): Promise<void> {
    this.grow(end - start);
    await this.sink.keep!(start, end);
  }

  async addNew(record: NewRecord, data: readonly Uint8Array[]): Promise<void> {
    this.centrals.push(centralHeader(record, this.offset));
    await this.addRecord(localHeader(record));
    for (const piece of data) await this.add(piece);
  }

  // An entry written while it is compressed: its local header now, where its central record will point.
  async startDescribed(record: NewRecord): Promise<number> {
    const start = this.offset;
    await this.addRecord(describedLocalHeader(record));
    return start;
  }

  async endDescribed(record: NewRecord, start: number): Promise<void> {
    this.centrals.push(centralHeader(described(record), start));
    await this.addRecord(dataDescriptor(record));
  }

  async addKept(entry: KeptEntry, check: () => void): Promise<void> {
    this.centrals.push(movedCentral(entry.central, entry.offsetField, this.offset));
    // a header kept where it lies is the one read from there
    this.sink.holds?.(this.offset, entry.head);
    const { stored } = entry;
    if (stored && this.sink.keep) {
      if (stored.head === undefined) await this.add(entry.head);
      await this.keep(stored.head ?? stored.body, stored.end);
      return;
    }
    await this.add(entry.head);
    for await (const piece of entry.body()) {
      check();
      await this.add(piece);
    }
  }

  // The directory and its end records go as one record.
  async finish(comment: Uint8Array): Promise<void> {
    const start = this.offset;
    const size = this.centrals.reduce((sum, central) => sum + central.length, 0);
    await this.addRecord(concat([...this.centrals, endRecords(this.centrals.length, start, size, comment)]));
  }
}

// The zip whole in memory, as one array: its writer sends views of it, where WebKit would read a Blob of
// the chunks slowly.
class HeldZip implements ZipSink {
  readonly streams = false;
  private readonly chunks: Uint8Array[] = [];
  private length = 0;

  write(bytes: Uint8Array): void {
    this.chunks.push(bytes);
    this.length += bytes.length;
  }

  bytes(): Uint8Array<ArrayBuffer> {
    const zip = new Uint8Array(this.length);
    let at = 0;
    for (const chunk of this.chunks) {
      zip.set(chunk, at);
      at += chunk.length;
    }
    return zip;
  }
}

// The entry's bytes as they come, and its size as far as it is known before they come.
async function sourceOf(entry: ZipEntry): Promise<{ bytes: AsyncIterable<Uint8Array> | Iterable<Uint8Array>; size: number }> {
  if (entry.pieces) return { bytes: entry.pieces(), size: entry.size };
  const whole = entry.read ? await entry.read() : new Uint8Array(0);
  return { bytes: [whole], size: whole.length };
}

// The bytes in pieces of at most `most`, the last one marked (an empty one for no bytes at all).
async function* piecesOf(bytes: AsyncIterable<Uint8Array> | Iterable<Uint8Array>, most: number): AsyncGenerator<{ piece: Uint8Array; last: boolean }> {
  let held: Uint8Array | null = null;
  for await (const run of bytes) {
    for (let at = 0; at < run.length; at += most) {
      if (held) yield { piece: held, last: false };
      held = at === 0 && run.length <= most ? run : run.subarray(at, at + most);
    }
  }
  yield { piece: held ?? new Uint8Array(0), last: true };
}

// One new file: fed to its compressor piece by piece, its compressed data held until it is written
// whole, or, once past the bound on a sink that streams, written while it is compressed.
async function writeFile(output: ZipOutput, entry: ZipEntry, stored: Stored, deflateWorker: DeflateWorker | null, hooks: ZipBuildHooks, check: () => void): Promise<void> {
  const { bytes, size } = await sourceOf(entry);
  const { file, room, finished, pushOwn } = compressorFor(entry.name, size, deflateWorker, stored.mtime);
  // pieces of the writer's own go to a worker whole and without a copy
  const handOver = entry.pieces !== undefined && pushOwn !== undefined;
  const recordOf = (compressedSize: number): NewRecord => ({ ...stored, method: file.compression, flags: file.flag ?? 0, crc: file.crc >>> 0, compressedSize, size: file.size });
  let held: Uint8Array[] = [];
  let compressedSize = 0;
  let start: number | null = null;
  let failure: Error | null = null;
  file.ondata = (error, chunk) => {
    if (error) failure ??= error;
    else {
      held.push(chunk);
      compressedSize += chunk.length;
    }
  };
  const passOn = async () => {
    if (start === null && (!output.streams || compressedSize <= HELD_ENTRY)) return;
    start ??= await output.startDescribed(recordOf(0));
    const chunks = held;
    held = [];
    for (const chunk of chunks) await output.add(chunk);
  };
  for await (const { piece, last } of piecesOf(bytes, handOver ? Infinity : PIECE)) {
    check();
    if (room) await room();
    if (handOver) pushOwn(piece, last);
    else file.push(piece, last);
    if (piece.length > 0) hooks.onBytes?.(piece.length);
    await passOn();
    if (size > PIECE) await yieldToEventLoop();
  }
  if (finished) await finished;
  if (failure) throw failure;
  await passOn();
  if (start === null) await output.addNew(recordOf(compressedSize), held);
  else await output.endDescribed(recordOf(compressedSize), start);
}

async function writeDeflated(output: ZipOutput, file: DeflatedFile, stored: Stored, hooks: ZipBuildHooks): Promise<void> {
  await output.addNew({ ...stored, method: DEFLATED, flags: 0, crc: file.crc, compressedSize: file.data.length, size: file.size }, [file.data]);
  hooks.onBytes?.(file.size);
}

// Writes the zip of `entries`, with the zip's `comment` at its end, to `sink`; nothing is written after a
// failure or a cancel.
export async function writeZip(entries: readonly BuildEntry[], sink: ZipSink, hooks: ZipBuildHooks = {}, comment: Uint8Array = new Uint8Array(0)): Promise<void> {
  const output = new ZipOutput(sink, hooks.heldAs);
  const deflateWorker = workersAvailable() ? new DeflateWorker() : null;
  const buildTime = Date.now();
  const check = () => {
    if (hooks.cancelled?.()) throw new CancelError();
  };
  try {
    for (const [index, entry] of entries.entries()) {
      check();
      if (isKept(entry)) {
        await output.addKept(entry, check);
        continue;
      }
      hooks.onFile?.(entry, index);
      const stored = newRecord(entry, zipTime(entry.mtime, buildTime));
      if (entry.dir) await output.addNew({ ...stored, method: 0, flags: 0, crc: 0, compressedSize: 0, size: 0 }, []);
      else if (entry.deflated) await writeDeflated(output, await entry.deflated(), stored, hooks);
      else await writeFile(output, entry, stored, deflateWorker, hooks, check);
    }
    await output.finish(comment);
  } finally {
    deflateWorker?.close();
  }
}

// The whole zip in memory.
export async function buildZip(entries: readonly BuildEntry[], hooks: ZipBuildHooks = {}): Promise<Uint8Array<ArrayBuffer>> {
  const zip = new HeldZip();
  await writeZip(entries, zip, hooks);
  return zip.bytes();
}
