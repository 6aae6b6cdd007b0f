// The page's one file-system interface. Implementations are duck-typed: the required members are
// always there, callers test the optional ones before use. A path is an array of components from the
// root downwards; callers build a new array for every call and no member changes it.

import type { FileUse } from '../shell/bridge_types';
import type { FileBody, FileSource } from './file_body';
import type { DeflatedFile } from './zip_build';

export interface FsEntry {
  name: string;
  isDir: boolean;
  size: number; // bytes, 0 for folders
  mtime: number; // milliseconds since 1970 UTC, 0 when unknown
  hidden?: boolean; // only native drives report it
  // A symbolic link, described by what it leads to where that exists (a link to a folder is a folder); only
  // native drives have links.
  link?: boolean;
  mode?: number; // Unix permission bits, where the storage keeps them (desktop drives, zip entries made on Unix)
  // A regular file on a desktop drive, as `stat` found it: which file it is and at which of its changes (opaque)
  version?: string;
}

export type FsPath = readonly string[];

// `cancelled` answers true once the user has cancelled; `onProgress` gets the bytes done since the
// previous call. An implementation may call neither; callers count an item's full size when it returns.
// `cancelSignal`, when given, fires at the moment of the cancel, so that work in the core can be told at
// once rather than at its next poll.
// `noReplace`: an entry that holds the target's name, also one that appears while the file is written, is
// never replaced; the write rejects with TargetExistsError instead.
// `mode`: the source's permission bits, for a storage that keeps them with a file it writes (a zip).
// `mtime`: the source's time, for bytes, which carry none of their own (a File's time wins).
// `base`: the file at the path as the caller read it: where the file system can tell, the write replaces that
// very file only, unchanged since, and otherwise rejects (changedOnDisk) and leaves it as it is.
// `listed`: the identity of the folder the path lies in, as the panel listed it (FolderLoc.listed): the write is
// refused once another folder (another disk's) stands there.
export interface WriteOptions {
  cancelled?: () => boolean;
  onProgress?: (bytes: number) => void;
  cancelSignal?: AbortSignal;
  noReplace?: boolean;
  mode?: number;
  mtime?: number;
  base?: FileStamp;
  listed?: string;
}

// `base` also gives a file written as it is made the parts of the file read that it keeps (FileSink.keep).
export type OpenWriteOptions = Pick<WriteOptions, 'cancelled' | 'base' | 'listed'>;

// A file as a reader found it (an entry's size, time and version): a write over it names it, and fails when the
// file is no longer so.
export interface FileStamp {
  size: number;
  mtime: number;
  version?: string;
}

// What `stat` tells of a file, as a write over it names it; null for no file.
export function fileStamp(entry: FsEntry | null): FileStamp | null {
  return entry && { size: entry.size, mtime: entry.mtime, ...(entry.version !== undefined && { version: entry.version }) };
}

// Whether two stamps name one file, unchanged between them.
export function sameStamp(a: FileStamp | null, b: FileStamp | null): boolean {
  return a === b || (a !== null && b !== null && a.size === b.size && a.mtime === b.mtime && a.version === b.version);
}

// A file written as its bytes are made, never held whole: `write` takes the next bytes (awaited before more
// come; they must not change until the file is closed or aborted), `close` puts the file in place, `abort`
// leaves nothing of it. Opened over a file as it was read (`openWrite`'s `base`), `keep` takes the next `length`
// bytes from that file, from `offset` on, where it lies, instead of having them handed over. `mtime`: the time
// the file is put in place with, where the writer gives it one.
export interface FileSink {
  readonly mtime?: number;
  write(bytes: Uint8Array): Promise<void>;
  keep?(offset: number, length: number): Promise<void>;
  close(): Promise<void>;
  abort(): Promise<void>;
}

// `link`: the item is a symbolic link that a walk listed as such, and its content is what the link leads to.
// Below a walk's root (Vfs.below) a link that the walk did not list is never read through.
export interface ReadOptions {
  link?: boolean;
}

// `noReplace`: an entry at the new name is never replaced; the rename answers false instead.
// `listed`: the identities of the folders the two paths lie in, as the panels listed them (FolderLoc.listed).
export interface RenameOptions {
  noReplace?: boolean;
  listed?: { from?: string; to?: string };
}

export interface RemoveOptions {
  trash?: boolean;
  // Only a folder with nothing in it goes, for good, in one step where the storage allows: one with something
  // in it fails with "notEmpty", anything that is no folder with "notFound".
  emptyFolder?: boolean;
}

export interface SearchOptions {
  cancelled: () => boolean;
  onDir: (dir: string[], hits?: number) => void;
}

export interface FolderSize {
  size: number;
  files: number;
  dirs: number;
}

export interface FileHashes {
  sha256: string;
  sha1: string;
  size: number;
}

export interface SearchHit {
  path: string[]; // from the drive's root
  isDir: boolean;
}

// A folder's entries and, where its file system tells one, the identity of the folder they were listed from.
export interface Listed {
  entries: FsEntry[];
  folder?: string;
}

export interface Vfs {
  readonly id: string;
  readonly label: string;
  readonly native?: true;
  // "\" is refused in names here, besides "/" and NUL (valid_name.ts)
  readonly noBackslash?: true;
  // new names here must also be valid on Windows, where a zip may be opened (rename/plan.ts)
  readonly windowsNames?: true;
  list(path: FsPath): Promise<FsEntry[]>;
  // The same with the identity of the folder listed, where the file system has one (listPlace).
  listFolder?(path: FsPath): Promise<Listed>;
  // null when nothing exists there; the root answers a folder entry with an empty name.
  stat(path: FsPath): Promise<FsEntry | null>;
  read(path: FsPath): Promise<File>;
  readHead?(path: FsPath, limit: number, options?: ReadOptions): Promise<Uint8Array>;
  // The whole file as bytes, where they come without a File in between (a File's bytes pass through the
  // browser's blob store, which WebKit fills and reads back slowly).
  // `expected`: the size the caller knows of the file; a small one's read may share a request with others.
  readBytes?(path: FsPath, expected?: number, options?: ReadOptions): Promise<Uint8Array<ArrayBuffer>>;
  // At most `length` bytes from `offset` on; fewer only where the file ends.
  readPiece?(path: FsPath, offset: number, length: number, options?: ReadOptions): Promise<Uint8Array<ArrayBuffer>>;
  // A small file as a zip's Deflate entry holds it (zip_compressors.ts tells which files), compressed where it
  // is read.
  readDeflated?(path: FsPath, options?: ReadOptions): Promise<DeflatedFile>;
  // Creates missing parents, replaces an existing file; a rejected write leaves no partial target.
  write(path: FsPath, data: FileBody, options?: WriteOptions): Promise<void>;
  // The same for a file whose content this file system reads from `source` only when it writes its pending
  // changes (a zip's flush), piece by piece: the source must stay readable until then.
  writeFrom?(path: FsPath, source: FileSource, options?: WriteOptions): Promise<void>;
  // The same for a file whose bytes are still being made; `cancelled` is asked before each piece goes down.
  openWrite?(path: FsPath, options?: OpenWriteOptions): FileSink;
  // The target text of a symbolic link this file system stores as an entry of its own (a zip's).
  readLink?(path: FsPath): Promise<Uint8Array>;
  // Makes a symbolic link with that target text; replaces the entry of its name, never what a link there
  // leads to. `noReplace` as for write; `mtime` becomes the link's time.
  writeLink?(path: FsPath, text: Uint8Array, options?: { noReplace?: boolean; mtime?: number }): Promise<void>;
  mkdir(path: FsPath): Promise<void>;
  // Gives a folder the permission bits of `mode` and the time `mtime`, each where given, where the file system
  // keeps them.
  setFolderState?(path: FsPath, state: { mode?: number; mtime?: number }): Promise<void>;
  remove(path: FsPath, options?: RemoveOptions): Promise<void>;
  // false when this file system cannot do it; the caller then copies and deletes.
  rename?(from: FsPath, to: FsPath, options?: RenameOptions): Promise<boolean>;
  // false when it cannot serve that pair; the caller then reads and writes.
  copyWithin?(from: FsPath, target: Vfs, to: FsPath, options?: WriteOptions): Promise<boolean>;
  // The same file system from the folder `root` on, for the items of a walk (a copy, a move, a pack): its paths
  // are below `root`, which is reached as the user navigated to it, and each item below it is reached without
  // following a link, so that one whose folder became a link meanwhile fails instead of leading elsewhere.
  // Absent where the file system has no links. `listed`, the identity the panel listed `root` with, makes every
  // command refused once another folder (another disk's) stands at `root`.
  below?(root: FsPath, listed?: string): Vfs;
  // `counted` hears the totals so far now and then while a folder is walked.
  du?(path: FsPath, cancelled?: () => boolean, counted?: (totals: FolderSize) => void): Promise<FolderSize>;
  // `hashed` hears the bytes hashed since it was last called, now and then.
  hash?(path: FsPath, cancelled?: () => boolean, hashed?: (bytes: number) => void): Promise<FileHashes>;
  search?(path: FsPath, pattern: string, needle: string, options: SearchOptions): Promise<SearchHit[]>;
  absPath?(path: FsPath): Promise<string>;
  fileUrl?(path: FsPath, use?: FileUse): Promise<string>;
  open?(path: FsPath): Promise<void>;
  // Runs a command line in the folder: `started` hears when the program runs; resolves once it has ended (or
  // once a program started later takes over the waiting).
  run?(path: FsPath, line: string, started: () => void): Promise<void>;
  terminal?(path: FsPath): Promise<void>;
  // Writes pending changes back to the enclosing file; nothing when there are none. `cancelled` is asked
  // while the file is made and written: a cancel before it is in place drops what was pending, as a failed
  // write does. `progress` hears the bytes of new content written so far and in all.
  flush?(cancelled?: () => boolean, progress?: (bytesDone: number, bytesTotal: number) => void): Promise<void>;
  // Reads the enclosing file again when it changed since it was read, unless changes are pending.
  refresh?(): Promise<void>;
  // The file an archive opened as a folder is read from, in the file system that holds it.
  readonly container?: { vfs: Vfs; path: FsPath };
}

// A folder: two locations are on one file system exactly when their `vfs` is the same object. `listed`: the
// identity of the folder as a panel listed it, where its file system tells one; commands on what the panel shows
// act only while that folder still stands at the path.
export interface FolderLoc {
  vfs: Vfs;
  path: string[];
  listed?: string;
}

export async function listPlace(vfs: Vfs, path: FsPath): Promise<Listed> {
  return vfs.listFolder ? vfs.listFolder(path) : { entries: await vfs.list(path) };
}

export function rootEntry(): FsEntry {
  return { name: '', isDir: true, size: 0, mtime: 0 };
}

export function lastName(path: FsPath): string {
  return path.length ? path[path.length - 1] : '';
}

// A file's content to write elsewhere: its bytes where the file system gives them without a File in
// between, else the File. `size` is the size the caller knows of it.
export function readBody(vfs: Vfs, path: FsPath, size: number, options?: ReadOptions): Promise<FileBody> {
  return vfs.readBytes ? vfs.readBytes(path, size, options) : vfs.read(path);
}

// What a write or a copy asked not to replace rejects with when an entry holds its target's name.
export class TargetExistsError extends Error {
  constructor(readonly existing: FsEntry) {
    super('Already exists');
    this.name = 'TargetExistsError';
  }
}
