// Packing items of one folder into a new zip. Onto a desktop drive the zip goes down while it is made, its
// large files read in pieces, so that the page holds a few pieces of it and never the whole; elsewhere it
// is built whole in memory and written once.

import { validName, type NamePlace } from '../fs/valid_name';
import { lastName, type FolderLoc, type FsPath, type ReadOptions, type Vfs } from '../fs/vfs';
import { buildZip, writeZip, type DeflatedFile, type ZipBuildHooks, type ZipEntry } from '../fs/zip_build';
import { deflatedWhole } from '../fs/zip_compressors';
import { FILE_PIECE, filePieces } from '../fs/file_pieces';
import { errorText } from '../ui/errors';
import { existsAction, keepBothIn } from './exists_decision';
import { newResult, type JobContext, type OpResult } from './job_context';
import { flushInto, recordFailure } from './op_steps';
import { itemFailure, linkLeftOut, walkRoot, walkTree, type TreeItem } from './walk';

export interface PackOptions {
  overwrite?: boolean; // write over an existing file without asking
}

// The zip's name after the question about a taken name; null when nothing is to be written.
async function chooseZipName(target: FolderLoc, zipName: string, ctx: JobContext, result: OpResult): Promise<string | null> {
  const existing = await target.vfs.stat([...target.path, zipName]);
  if (!existing) return zipName;
  const answer = await ctx.conflict(zipName, { name: zipName, isDir: false, size: 0, mtime: Date.now() }, existing);
  // the zip is made now: newer than what it replaces
  const action = existsAction(answer, true);
  if (action === 'skip' || action === 'cancel') {
    result.skipped = 1;
    result.cancelled = action === 'cancel';
    return null;
  }
  return action === 'keepBoth' ? keepBothIn(target.vfs, target.path, zipName) : zipName;
}

// The name rule of a zip, whatever file system the zip goes to: unzip tools read "\" as a separator.
const ZIP_NAMES: NamePlace = { noBackslash: true };

// Links to files (and links that lead nowhere) go in as links, as `zip -y` stores them, where the source
// gives a link's own text.
function keptAsLink(vfs: Vfs, item: TreeItem): boolean {
  return item.link && !item.isDir && vfs.readLink !== undefined;
}

// What a zip can hold of the walk: a link to a file as a link, or as the file's content where the source
// cannot tell its text, while a link to a folder, a link whose content is to go in and cannot be read (one
// that leads nowhere), and a name the zip's rule refuses (with all below it), are left out with their problems.
async function packable(loc: FolderLoc, items: readonly TreeItem[], result: OpResult): Promise<TreeItem[]> {
  const kept: TreeItem[] = [];
  const refused = new Set<string>();
  for (const item of items) {
    const parent = item.rel.slice(0, -1).join('/');
    if (refused.has(parent)) {
      refused.add(item.rel.join('/'));
      continue;
    }
    const problem = validName(item.rel[item.rel.length - 1]!, ZIP_NAMES);
    if (problem !== null) {
      refused.add(item.rel.join('/'));
      result.errors.push(`${item.rel.join('/')}: ${problem}`);
      continue;
    }
    if (item.link && item.isDir) {
      result.errors.push(linkLeftOut(item));
      continue;
    }
    const unreadable = item.link && !keptAsLink(loc.vfs, item) && (await loc.vfs.readHead?.([...loc.path, ...item.rel], 0, { link: true }).then(() => null, (error: unknown) => error));
    if (unreadable) result.errors.push(`${item.rel.join('/')}: ${errorText(unreadable)}`);
    else kept.push(item);
  }
  return kept;
}

// Files up to this size are read whole, a few ahead of the zip's writer (at most 32 MiB), so that the round
// trips of the next files overlap the compression of this one; many small ones share requests: reads ahead
// start in groups, once half of those started have been taken. Larger files are read in pieces of this size,
// one piece ahead.
const WHOLE_READ = FILE_PIECE;
// lrwxrwxrwx, as zip -y stores a link
const LINK_MODE = 0o777;
const AHEAD_FILES = 1024;
const AHEAD_BYTES = 32 * 1024 * 1024;

function readWhole(item: TreeItem): boolean {
  return !item.isDir && item.size <= WHOLE_READ;
}

// What is read ahead of an item: its bytes, its link's text, or its Deflate stream.
type ReadContent = Uint8Array | DeflatedFile;

class ReadAhead {
  private readonly started = new Map<number, Promise<ReadContent>>();
  // the first item not yet looked at for reading ahead, and the bytes of the reads started and not taken
  private frontier = 0;
  private aheadBytes = 0;

  constructor(
    private readonly items: readonly TreeItem[],
    private readonly read: (item: TreeItem) => Promise<ReadContent>,
  ) {}

  // Reads of the first files start before the zip is made.
  start(): void {
    this.fill(0);
  }

  take(index: number): Promise<ReadContent> {
    if (this.frontier - index <= AHEAD_FILES / 2) this.fill(index);
    const reading = this.started.get(index);
    if (!reading) return this.read(this.items[index]!);
    this.started.delete(index);
    this.aheadBytes -= this.items[index]!.size;
    return reading;
  }

  private fill(index: number): void {
    this.frontier = Math.max(this.frontier, index);
    const end = Math.min(this.items.length, index + AHEAD_FILES);
    for (; this.frontier < end; this.frontier++) {
      const item = this.items[this.frontier]!;
      if (!readWhole(item)) continue;
      if (this.started.size > 0 && this.aheadBytes + item.size > AHEAD_BYTES) return;
      const reading = this.read(item);
      reading.catch(() => {});
      this.started.set(this.frontier, reading);
      this.aheadBytes += item.size;
    }
  }
}

async function fileBytes(vfs: Vfs, path: FsPath, size: number, options: ReadOptions): Promise<Uint8Array> {
  if (vfs.readBytes) return vfs.readBytes(path, size, options);
  return new Uint8Array(await (await vfs.read(path)).arrayBuffer());
}

// A file that cannot be read ends the pack with a problem that names it.
async function* namedPieces(item: TreeItem, pieces: AsyncIterable<Uint8Array>): AsyncGenerator<Uint8Array> {
  try {
    yield* pieces;
  } catch (error) {
    throw itemFailure(item, error);
  }
}

// The zip goes down as it is made where the target takes a file so, else it is built whole and written once.
async function writeZipTo(target: FolderLoc, name: string, entries: readonly ZipEntry[], hooks: ZipBuildHooks, cancelled: () => boolean): Promise<void> {
  const path = [...target.path, name];
  const file = target.vfs.openWrite?.(path, { cancelled });
  if (!file) {
    await target.vfs.write(path, await buildZip(entries, hooks), { cancelled });
    return;
  }
  try {
    await writeZip(entries, { streams: true, write: (bytes) => file.write(bytes) }, hooks);
    await file.close();
  } catch (error) {
    await file.abort();
    throw error;
  }
}

export async function packZip(chosen: FolderLoc, names: readonly string[], target: FolderLoc, zipName: string, ctx: JobContext, options: PackOptions = {}): Promise<OpResult> {
  const result = newResult();
  // each item is read below the folder chosen, never through a link that appeared there meanwhile
  const loc = walkRoot(chosen);
  try {
    // a link's size is its text's, which is small: the walk gives the size of what it leads to
    const items = (await packable(loc, await walkTree(loc.vfs, loc.path, names, ctx), result)).map((item) => (keptAsLink(loc.vfs, item) ? { ...item, size: 0, mode: LINK_MODE } : item));
    // small files come compressed where the source compresses them as it reads them
    const deflatedRead = (item: TreeItem) => loc.vfs.readDeflated !== undefined && !item.link && deflatedWhole(lastName(item.rel), item.size);
    const reads = new ReadAhead(items, (item) => {
      const path = [...loc.path, ...item.rel];
      if (keptAsLink(loc.vfs, item)) return loc.vfs.readLink!(path);
      return deflatedRead(item) ? loc.vfs.readDeflated!(path) : fileBytes(loc.vfs, path, item.size, { link: item.link });
    });
    reads.start();
    const wait = async () => {
      await ctx.wait?.();
    };
    const taken = async (index: number) => {
      await wait();
      return reads.take(index);
    };
    const entries: ZipEntry[] = items.map((item, index) => {
      const entry: ZipEntry = { name: item.rel.join('/'), dir: item.isDir, mtime: item.mtime, size: item.size, mode: item.mode };
      if (keptAsLink(loc.vfs, item)) entry.link = true;
      if (item.isDir) return entry;
      if (!readWhole(item)) return { ...entry, pieces: () => namedPieces(item, filePieces(loc.vfs, [...loc.path, ...item.rel], wait, { link: item.link })) };
      const named = <T>(reading: Promise<T>) =>
        reading.catch((error: unknown) => {
          throw itemFailure(item, error);
        });
      if (deflatedRead(item)) return { ...entry, deflated: () => named(taken(index)) as Promise<DeflatedFile> };
      return { ...entry, read: () => named(taken(index)) as Promise<Uint8Array> };
    });
    const name = options.overwrite ? zipName : await chooseZipName(target, zipName, ctx, result);
    if (name === null) return result;
    const bytesTotal = entries.reduce((sum, e) => sum + e.size, 0);
    let bytesDone = 0;
    let current = { file: '', done: 0 };
    const report = () => ctx.progress({ ...current, total: entries.length, bytesDone, bytesTotal });
    const hooks: ZipBuildHooks = {
      cancelled: () => ctx.cancelled(),
      onFile: (entry, index) => {
        current = { file: entry.name, done: index };
        report();
      },
      onBytes: (bytes) => {
        bytesDone += bytes;
        report();
      },
    };
    await writeZipTo(target, name, entries, hooks, () => ctx.cancelled());
    result.done = entries.length;
  } catch (error) {
    recordFailure(result, error);
  }
  await flushInto(result, target.vfs);
  return result;
}
