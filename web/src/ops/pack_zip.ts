// Packing items of one folder into a new zip. Onto a desktop drive the zip goes down while it is made, its
// large files read in pieces, so that the page holds a few pieces of it and never the whole; elsewhere it
// is built whole in memory and written once.

import { validName, type NamePlace } from '../fs/valid_name';
import type { FolderLoc, FsPath, ReadOptions, Vfs } from '../fs/vfs';
import { buildZip, writeZip, type ZipBuildHooks, type ZipEntry } from '../fs/zip_build';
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

// What a zip can hold of the walk: a link to a file as the file's content, while a link to a folder, one
// whose file cannot be read (one that leads nowhere), and a name the zip's rule refuses (with all below
// it), are left out with their problems.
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
    const unreadable = item.link && (await loc.vfs.readHead?.([...loc.path, ...item.rel], 0, { link: true }).then(() => null, (error: unknown) => error));
    if (unreadable) result.errors.push(`${item.rel.join('/')}: ${errorText(unreadable)}`);
    else kept.push(item);
  }
  return kept;
}

// Files up to this size are read whole, a few ahead of the zip's writer (at most 32 MiB), so that the round
// trips of the next files overlap the compression of this one; many small ones share requests. Larger files
// are read in pieces of this size, one piece ahead.
const WHOLE_READ = 8 * 1024 * 1024;
const AHEAD_FILES = 1024;
const AHEAD_BYTES = 32 * 1024 * 1024;

function readWhole(item: TreeItem): boolean {
  return !item.isDir && item.size <= WHOLE_READ;
}

class ReadAhead {
  private readonly started = new Map<number, Promise<Uint8Array>>();
  private next = 0;

  constructor(
    private readonly items: readonly TreeItem[],
    private readonly read: (item: TreeItem) => Promise<Uint8Array>,
  ) {}

  take(index: number): Promise<Uint8Array> {
    this.next = Math.max(this.next, index);
    let bytes = 0;
    for (let ahead = index; ahead < this.items.length && ahead < index + AHEAD_FILES; ahead++) {
      const item = this.items[ahead]!;
      if (!readWhole(item)) continue;
      if (ahead > index && bytes + item.size > AHEAD_BYTES) break;
      bytes += item.size;
      if (!this.started.has(ahead) && ahead >= this.next) {
        const reading = this.read(item);
        reading.catch(() => {});
        this.started.set(ahead, reading);
      }
    }
    const reading = this.started.get(index) ?? this.read(this.items[index]!);
    this.started.delete(index);
    this.next = index + 1;
    return reading;
  }
}

async function fileBytes(vfs: Vfs, path: FsPath, size: number, options: ReadOptions): Promise<Uint8Array> {
  if (vfs.readBytes) return vfs.readBytes(path, size, options);
  return new Uint8Array(await (await vfs.read(path)).arrayBuffer());
}

// A large file's bytes in pieces, the next one read while this one is packed; each piece waits at the
// job's pause point. Where the file system cannot read pieces, its bytes whole, or slices of its File.
async function* filePieces(vfs: Vfs, path: FsPath, wait: () => Promise<void>, options: ReadOptions): AsyncGenerator<Uint8Array> {
  if (vfs.readPiece) {
    const readFrom = (offset: number) => {
      const reading = wait().then(() => vfs.readPiece!(path, offset, WHOLE_READ, options));
      reading.catch(() => {});
      return reading;
    };
    let next = readFrom(0);
    for (let offset = 0; ; ) {
      const piece = await next;
      offset += piece.length;
      // a short piece ends the file
      if (piece.length < WHOLE_READ) {
        if (piece.length > 0) yield piece;
        return;
      }
      next = readFrom(offset);
      yield piece;
    }
  }
  await wait();
  if (vfs.readBytes) {
    yield await vfs.readBytes(path, undefined, options);
    return;
  }
  const file = await vfs.read(path);
  for (let at = 0; at < file.size; at += WHOLE_READ) {
    if (at > 0) await wait();
    yield new Uint8Array(await file.slice(at, at + WHOLE_READ).arrayBuffer());
  }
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
  const file = target.vfs.openWrite?.(path, cancelled);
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
    const items = await packable(loc, await walkTree(loc.vfs, loc.path, names, ctx), result);
    const reads = new ReadAhead(items, (item) => fileBytes(loc.vfs, [...loc.path, ...item.rel], item.size, { link: item.link }));
    const wait = async () => {
      await ctx.wait?.();
    };
    const entries: ZipEntry[] = items.map((item, index) => {
      const entry: ZipEntry = { name: item.rel.join('/'), dir: item.isDir, mtime: item.mtime, size: item.size, mode: item.mode };
      if (item.isDir) return entry;
      if (!readWhole(item)) return { ...entry, pieces: () => namedPieces(item, filePieces(loc.vfs, [...loc.path, ...item.rel], wait, { link: item.link })) };
      return {
        ...entry,
        read: async () => {
          await wait();
          return reads.take(index).catch((error: unknown) => {
            throw itemFailure(item, error);
          });
        },
      };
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
