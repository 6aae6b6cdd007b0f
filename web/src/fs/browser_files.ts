// Files written through File System Access handles, whole or not at all: a new file in the private storage grows
// under a temporary name in a folder of this page's own and takes its name only once complete; elsewhere a new
// file that could not be written whole is removed again. What a closed page left there goes at the next start:
// its temporaries, and nothing else, which the program did not make.
// The browser's own swap files ("<name>.crswap", in which it writes a file before it swaps it in) are no files of
// the user's: they are kept out of listings, and removed where their file is no longer being written.

import { CancelError } from '../ui/errors';
import { coreFailure } from '../shell/core_failure';
import { bodyPiece, bodySize, type FileBody } from './file_body';
import { holdPageName, ifNotWritten, ifPageGone, isPageName, pageName } from './page_locks';
import type { WriteOptions } from './vfs';

const WRITE_PIECE_BYTES = 8 * 1024 * 1024;
const SWAP_SUFFIX = '.crswap';
// The folder of the private storage's root where each page writes its new files, in a folder named after it: a
// name no file or folder of the user's may take there.
export const WRITING_FOLDER = '.tbrx-writing';
// A new file grows in it under the name "w" and a number.
const TEMPORARY_NAME = /^w[0-9]+$/;

// The parts of the handles this module uses that the DOM typings lack.
export interface IterableDirectory extends FileSystemDirectoryHandle {
  values(): AsyncIterable<FileSystemHandle>;
}

export interface MovableFile extends FileSystemFileHandle {
  move?(target: FileSystemDirectoryHandle, name: string): Promise<void>;
}

// A name the browser keeps for the swap file of another file.
export function isSwapName(name: string): boolean {
  return name.endsWith(SWAP_SUFFIX) && name.length > SWAP_SUFFIX.length;
}

// The file whose swap file `swap` is.
export function fileOfSwap(swap: string): string {
  return swap.slice(0, -SWAP_SUFFIX.length);
}

// The files of a folder's listing that are the browser's swap files of other files of it.
export function swapFilesAmong<T extends FileSystemHandle>(files: readonly T[]): T[] {
  const names = new Set(files.map((file) => file.name));
  return files.filter((file) => isSwapName(file.name) && names.has(fileOfSwap(file.name)));
}

// Removes the swap file `swap` of the folder `folder` unless a page is writing its file, `fileKey`.
export async function dropSwapFile(folder: FileSystemDirectoryHandle, swap: string, fileKey: string): Promise<void> {
  await ifNotWritten(fileKey, () => folder.removeEntry(swap)).catch(() => {});
}

// The file `name` of `folder`, or null when it has none; a folder of that name rejects as the browser does.
export async function fileIn(folder: FileSystemDirectoryHandle, name: string): Promise<FileSystemFileHandle | null> {
  try {
    return await folder.getFileHandle(name);
  } catch (error) {
    if (error instanceof DOMException && error.name === 'NotFoundError') return null;
    throw error;
  }
}

// Writes `data` into the file through the browser's writable stream (the browser writes a swap file and swaps it
// in when the stream closes); any failure, cancel included, aborts the stream, which leaves the file as it was.
// Each piece's room is taken before the piece is written: a piece that finds none while the browser takes it in
// fails as a Blob it could not read or a pipe it could not fill as often as for lack of room, while taking the
// room fails for lack of room alone.
export async function writeInto(handle: FileSystemFileHandle, data: FileBody, options: WriteOptions): Promise<void> {
  const stream = await handle.createWritable();
  try {
    const size = bodySize(data);
    for (let position = 0; position < size; position += WRITE_PIECE_BYTES) {
      if (options.cancelled?.()) throw new CancelError();
      const end = Math.min(size, position + WRITE_PIECE_BYTES);
      await stream.truncate(end);
      await stream.write(bodyPiece(data, position, end));
      options.onProgress?.(end - position);
    }
    await stream.close();
  } catch (error) {
    await stream.abort().catch(() => {});
    throw error;
  }
}

let temporaries = 0;

// This page's folder for new files of the private storage whose root is `root`; null where a page that goes
// cannot be told from one that lives, or files cannot be moved, so nothing would ever clean up after it.
async function writingFolder(root: FileSystemDirectoryHandle): Promise<FileSystemDirectoryHandle | null> {
  if (typeof FileSystemFileHandle === 'undefined' || !('move' in FileSystemFileHandle.prototype)) return null;
  if (!(await holdPageName())) return null;
  const all = await root.getDirectoryHandle(WRITING_FOLDER, { create: true });
  return all.getDirectoryHandle(pageName, { create: true });
}

// A new file `name` of `parent`: whole or not at all. `root` is the private storage's root, where new files grow
// under temporary names; null elsewhere. `stillFree` is asked before the finished file takes its name.
export async function writeNewFile(
  parent: FileSystemDirectoryHandle,
  name: string,
  data: FileBody,
  options: WriteOptions,
  root: FileSystemDirectoryHandle | null,
  stillFree: () => Promise<void>,
): Promise<void> {
  const writing = root ? await writingFolder(root) : null;
  // where the file grows: under a temporary name in this page's folder, else under its own
  const [folder, growing] = writing ? [writing, `w${++temporaries}`] : [parent, name];
  const handle = (await folder.getFileHandle(growing, { create: true })) as MovableFile;
  try {
    await writeInto(handle, data, options);
    if (writing) {
      await stillFree();
      await handle.move!(parent, name);
    }
  } catch (error) {
    await folder.removeEntry(growing).catch(() => {});
    throw error;
  }
}

// The temporaries a page left in its folder `folder` of the writing folder, then the folder once that leaves it
// empty; anything else there stays, and with it the folder.
async function removeTemporaries(all: FileSystemDirectoryHandle, page: string): Promise<void> {
  const folder = (await all.getDirectoryHandle(page)) as IterableDirectory;
  const temporaries: string[] = [];
  for await (const entry of folder.values()) if (entry.kind === 'file' && TEMPORARY_NAME.test(entry.name)) temporaries.push(entry.name);
  for (const name of temporaries) await folder.removeEntry(name);
  await all.removeEntry(page).catch(() => {});
}

// Removes what pages that are gone left in the writing folder of the private storage `root`: only folders named
// as pages are, and in them only temporaries.
export async function removeLeftWrites(root: FileSystemDirectoryHandle): Promise<void> {
  if (!(await holdPageName())) return;
  let all: IterableDirectory;
  try {
    all = (await root.getDirectoryHandle(WRITING_FOLDER)) as IterableDirectory;
  } catch {
    return;
  }
  const pages: string[] = [];
  for await (const entry of all.values()) if (entry.kind === 'directory' && isPageName(entry.name)) pages.push(entry.name);
  for (const page of pages) await ifPageGone(page, () => removeTemporaries(all, page)).catch(() => false);
}

// A failed write as the user is to read it: the browser's refusal for lack of room is the storage being full.
export function writeFailure(error: unknown): unknown {
  return error instanceof DOMException && error.name === 'QuotaExceededError' ? coreFailure('storageFull') : error;
}
