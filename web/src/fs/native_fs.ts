// One desktop drive as a Vfs: every member is one or a few core commands.

import { Channel, shellBridge, type FileUse } from '../shell/bridge';
import { WRITE_PIECE_BYTES } from '../shell/core_limits';
import { CancelError } from '../ui/errors';
import { copyOpIds } from './copy_op_ids';
import { driveLocation } from './dvx_calls';
import { callFs, CancelSender, newWriteTag, nextOpId, offCancelSignal, onCancelSignal, startCancelPoll, stopCancelPoll, withCancelPoll } from './core_calls';
import { bodyPiece, bodySize, bodyTime, type FileBody } from './file_body';
import { entriesOf, type ListingColumns } from './listing_columns';
import { abortWrite, NativeFileWriter, writePiece, type WriteTarget } from './native_file_writer';
import { SMALL_FILE, SmallWrites } from './small_writes';
import type { DeflatedFile } from './zip_build';
import { DEFLATE_LEVEL } from './zip_worker_jobs';
import { lastName, TargetExistsError, type FileHashes, type FileSink, type FolderSize, type FsEntry, type FsPath, type Listed, type OpenWriteOptions, type ReadOptions, type RemoveOptions, type RenameOptions, type SearchHit, type SearchOptions, type Vfs, type WriteOptions } from './vfs';

// The largest piece read that shares requests with others.
const SMALL_PIECE = 64 * 1024;

// Ends the page's wait for the program it started last, while there is one.
let programWait: (() => void) | null = null;

interface SearchProgress {
  dir: string[];
  hits: number;
}

// How fs_copy and fs_write asked to keep a taken name say that it was taken: the entry there, or null when
// it went away before the core could describe it.
interface TakenReply {
  exists: FsEntry | null;
}

// The core's `replace` argument, sent only when a taken name is to be kept.
function keeping(options: { noReplace?: boolean }): { replace?: false } {
  return options.noReplace ? { replace: false } : {};
}

// The permission bits a written file takes, sent only when the source has them.
function modeOf(options: WriteOptions): { mode?: number } {
  return options.mode === undefined ? {} : { mode: options.mode & 0o7777 };
}

// The core sends progress only to a listener that asked for it.
function progressArg<T>(listener: ((message: T) => void) | undefined): { progress?: Channel<T> } {
  return listener ? { progress: new Channel<T>(listener) } : {};
}

// The folders a rename's two paths lie in, as the panels listed them: each named as the root of its path.
function listedHolders(from: FsPath, to: FsPath, listed: RenameOptions['listed']) {
  return {
    ...(listed?.from !== undefined && { fr: from.length - 1, fl: listed.from }),
    ...(listed?.to !== undefined && { tr: to.length - 1, tl: listed.to }),
  };
}

function refuseTaken(reply: { exists?: unknown } | null, path: FsPath): void {
  if (reply?.exists === undefined) return;
  throw new TargetExistsError((reply.exists as FsEntry | null) ?? { name: lastName(path), isDir: false, size: 0, mtime: 0 });
}

// One drive as the page listed it: the letter, and the identity of the mount on it (`mount`), which every
// command carries, so the core refuses the letter once it stands for another disk. A drive that changed gets a
// new NativeFs; this one keeps naming the drive it was made for.
// Made `below` a walk's root, its paths are below that folder, and every command names the root's length
// (`root`, `fr`, `tr`): the core opens what lies below it one name at a time, never through a link. With the
// identity the panel listed the root with (`listed`, `fl`, `tl`), the core refuses every command once another
// folder, another disk's, stands there.
export class NativeFs implements Vfs {
  readonly native = true as const;
  private readonly small: SmallWrites;

  constructor(
    readonly id: string,
    readonly label: string,
    readonly drive: string,
    readonly mount?: string,
    private readonly root?: FsPath,
    private readonly listed?: string,
  ) {
    this.small = new SmallWrites(this);
  }

  below(root: FsPath, listed?: string): NativeFs {
    return new NativeFs(this.id, this.label, this.drive, this.mount, [...(this.root ?? []), ...root], listed);
  }

  // A path of this file system as the core names it: from the drive's root, with the length of the walk's root
  // and the identity it was listed with. Outside a walk, `holder` is the identity of the folder the path lies in
  // as a panel listed it, for a file the page writes there of its own.
  private place(path: FsPath, holder?: string): { path: FsPath; root?: number; listed?: string } {
    if (!this.root) return holder === undefined ? { path } : { path, listed: holder };
    const rooted = { path: [...this.root, ...path], root: this.root.length };
    return this.listed === undefined ? rooted : { ...rooted, listed: this.listed };
  }

  private at(path: FsPath, holder?: string): WriteTarget {
    const { path: full, ...rooted } = this.place(path, holder);
    return { ...driveLocation(this, full), ...rooted };
  }

  // The source and target keys of fs_copy and fs_rename.
  private fromTo(from: FsPath, target: NativeFs, to: FsPath) {
    const source = this.place(from);
    const copy = target.place(to);
    return {
      fd: this.drive, fp: source.path, fm: this.mount, fr: source.root, fl: source.listed,
      td: target.drive, tp: copy.path, tm: target.mount, tr: copy.root, tl: copy.listed,
    };
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    return (await this.listFolder(path)).entries;
  }

  async listFolder(path: FsPath): Promise<Listed> {
    const columns = await callFs<ListingColumns>('fs_list', this.at(path));
    return { entries: entriesOf(columns), folder: columns.folder };
  }

  async stat(path: FsPath): Promise<FsEntry | null> {
    const entry = await callFs<FsEntry | null>('fs_stat', this.at(path));
    // A drive root is a folder whatever the core's entry says.
    return entry && path.length === 0 ? { ...entry, isDir: true } : entry;
  }

  async read(path: FsPath): Promise<File> {
    const [entry, bytes] = await Promise.all([this.stat(path), this.readBytes(path)]);
    return new File([bytes as BlobPart], lastName(path), { lastModified: entry?.mtime || Date.now() });
  }

  // The arguments of fs_read: a link the walk listed is read through (`link`).
  private reading(path: FsPath, options: ReadOptions) {
    return options.link === true ? { ...this.at(path), link: true } : this.at(path);
  }

  readBytes(path: FsPath, expected?: number, options: ReadOptions = {}): Promise<Uint8Array<ArrayBuffer>> {
    const shared = expected !== undefined && expected <= SMALL_FILE;
    return callFs<Uint8Array<ArrayBuffer>>('fs_read', { ...this.reading(path, options), limit: null }, shared ? { batch: true, bulk: true } : { bulk: true });
  }

  // The core answers the file's CRC-32 and size (four bytes each, little-endian), then its Deflate stream. Such
  // files are small, and smaller still compressed: they share requests in the window too, where a call of its
  // own costs more than its bytes.
  async readDeflated(path: FsPath, options: ReadOptions = {}): Promise<DeflatedFile> {
    const reply = await callFs<Uint8Array<ArrayBuffer>>('fs_read', { ...this.reading(path, options), deflate: DEFLATE_LEVEL }, { batch: true });
    const header = new DataView(reply.buffer, reply.byteOffset, reply.byteLength);
    return { crc: header.getUint32(0, true), size: header.getUint32(4, true), data: reply.subarray(8) };
  }

  readHead(path: FsPath, limit: number, options: ReadOptions = {}): Promise<Uint8Array> {
    return callFs<Uint8Array>('fs_read', { ...this.reading(path, options), limit }, { bulk: true });
  }

  // Small pieces (a zip's records read in pieces) share requests, in the window too, where a call of its own
  // costs more than their bytes.
  readPiece(path: FsPath, offset: number, length: number, options: ReadOptions = {}): Promise<Uint8Array<ArrayBuffer>> {
    const small = length <= SMALL_PIECE;
    return callFs<Uint8Array<ArrayBuffer>>('fs_read', { ...this.reading(path, options), offset, limit: length }, small ? { batch: true } : { bulk: true });
  }

  // A small file goes whole, sharing a request with the others written at the same time. A larger one
  // goes in pieces of 8 MiB, strictly one after another; any failure removes the part file before
  // rethrowing. Each piece is a slice of the Blob or a view of the bytes: no copy in the page.
  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const mtime = bodyTime(data, options.mtime);
    const size = bodySize(data);
    // what it replaces, as the caller read it, the first piece names
    const base = options.base ? { base: options.base } : {};
    if (size <= SMALL_FILE) {
      if (options.cancelled?.()) throw new CancelError();
      const bytes = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : data;
      refuseTaken(await this.small.write({ ...this.place(path, options.listed), mtime, ...keeping(options), ...modeOf(options), ...base }, bytes), path);
      options.onProgress?.(size);
      return;
    }
    const target = this.at(path, options.listed);
    const tag = newWriteTag();
    const fields = { ...keeping(options), ...modeOf(options) };
    let position = 0;
    try {
      do {
        if (options.cancelled?.()) throw new CancelError();
        const end = Math.min(size, position + WRITE_PIECE_BYTES);
        const header = { ...target, tag, append: position > 0, last: end >= size, mtime, fields: position > 0 ? fields : { ...fields, ...base } };
        refuseTaken(await writePiece<TakenReply | null>(header, bodyPiece(data, position, end)), path);
        options.onProgress?.(end - position);
        position = end;
      } while (position < size);
    } catch (error) {
      // a taken name leaves no part file behind
      if (!(error instanceof TargetExistsError)) await abortWrite(target, tag);
      throw error;
    }
  }

  openWrite(path: FsPath, options: OpenWriteOptions = {}): FileSink {
    return new NativeFileWriter(this.at(path, options.listed), options.cancelled, options.base);
  }

  // A link's own text, as a zip stores the link; links of a tree may share a request.
  readLink(path: FsPath): Promise<Uint8Array> {
    return callFs<Uint8Array>('fs_read', { ...this.at(path), linkText: true }, { batch: true });
  }

  async writeLink(path: FsPath, text: Uint8Array, options: { noReplace?: boolean; mtime?: number } = {}): Promise<void> {
    const fields = { ...this.place(path), mtime: options.mtime || Date.now(), link: true as const, ...keeping(options) };
    refuseTaken(await this.small.write(fields, text), path);
  }

  // Folders of a copy are made side by side with its files: they may share a request.
  async mkdir(path: FsPath): Promise<void> {
    await callFs('fs_mkdir', this.at(path), { batch: true });
  }

  async setFolderState(path: FsPath, { mode, mtime }: { mode?: number; mtime?: number }): Promise<void> {
    await callFs('fs_mkdir', { ...this.at(path), ...(mode !== undefined && { mode }), ...(mtime && { mtime: Math.round(mtime) }) }, { batch: true });
  }

  async remove(path: FsPath, options: RemoveOptions = {}): Promise<void> {
    await callFs('fs_remove', { ...this.at(path), trash: options.trash === true, ...(options.emptyFolder ? { emptyFolder: true } : {}) });
  }

  // Below a walk's root, the root names both folders already.
  rename(from: FsPath, to: FsPath, options: RenameOptions = {}): Promise<boolean> {
    const holders = this.root ? {} : listedHolders(from, to, options.listed);
    return callFs<boolean>('fs_rename', { ...this.fromTo(from, this, to), ...holders, ...keeping(options) });
  }

  async copyWithin(from: FsPath, target: Vfs, to: FsPath, options: WriteOptions = {}): Promise<boolean> {
    if (!(target instanceof NativeFs)) return false;
    const op = copyOpIds.take();
    // A cancel goes to the core when it happens, at the next piece's message, or at the next poll.
    const cancel = new CancelSender(op, options.cancelled);
    const progress = new Channel<number>((bytes) => {
      cancel.check();
      options.onProgress?.(bytes);
    });
    onCancelSignal(options.cancelSignal, cancel.check);
    if (options.cancelled) startCancelPoll(cancel.check);
    try {
      const args = { ...this.fromTo(from, target, to), op, progress, ...keeping(options) };
      // Many small copies run at once; they share requests to the core.
      refuseTaken(await callFs<TakenReply | null>('fs_copy', args, { batch: true }), to);
    } finally {
      stopCancelPoll(cancel.check);
      offCancelSignal(options.cancelSignal, cancel.check);
      copyOpIds.give(op, cancel.sent);
    }
    return true;
  }

  du(path: FsPath, cancelled?: () => boolean, counted?: (totals: FolderSize) => void): Promise<FolderSize> {
    const op = nextOpId();
    const args = { ...this.at(path), op, ...progressArg(counted) };
    return withCancelPoll(op, cancelled, callFs<FolderSize>('fs_du', args));
  }

  hash(path: FsPath, cancelled?: () => boolean, hashed?: (bytes: number) => void): Promise<FileHashes> {
    const op = nextOpId();
    const args = { ...this.at(path), op, ...progressArg(hashed) };
    return withCancelPoll(op, cancelled, callFs<FileHashes>('fs_hash', args));
  }

  search(path: FsPath, pattern: string, needle: string, options: SearchOptions): Promise<SearchHit[]> {
    const op = nextOpId();
    const progress = new Channel<SearchProgress>((message) => options.onDir(message.dir, message.hits));
    const args = { ...this.at(path), pattern, needle, op, progress };
    return withCancelPoll(op, options.cancelled, callFs<SearchHit[]>('fs_search', args));
  }

  absPath(path: FsPath): Promise<string> {
    return callFs<string>('fs_abs', this.at(path));
  }

  async fileUrl(path: FsPath, use?: FileUse): Promise<string> {
    const absolute = await this.absPath(path);
    return shellBridge()!.fileUrl(absolute, use);
  }

  async open(path: FsPath): Promise<void> {
    await callFs('sys_open', this.at(path));
  }

  // The page waits for one program at a time: each wait keeps a call open, and a browser gives a page only a
  // few connections.
  async run(path: FsPath, line: string, started: () => void): Promise<void> {
    programWait?.();
    const op = nextOpId();
    const stop = () => void callFs('fs_cancel', { op }).catch(() => {});
    programWait = stop;
    try {
      await callFs('sys_run', { ...this.at(path), line, op, started: new Channel(started) });
    } finally {
      if (programWait === stop) programWait = null;
    }
  }

  async terminal(path: FsPath): Promise<void> {
    await callFs('sys_terminal', this.at(path));
  }
}
