// One desktop drive as a Vfs: every member is one or a few core commands.

import { Channel, shellBridge, type FileUse } from '../shell/bridge';
import { WRITE_PIECE_BYTES } from '../shell/core_limits';
import { CancelError } from '../ui/errors';
import { copyOpIds } from './copy_op_ids';
import { callFs, CancelSender, newWriteTag, nextOpId, offCancelSignal, onCancelSignal, startCancelPoll, stopCancelPoll, withCancelPoll } from './core_calls';
import { bodyPiece, bodySize, bodyTime, type FileBody } from './file_body';
import { entriesOf, type ListingColumns } from './listing_columns';
import { lastName, TargetExistsError, type FileHashes, type FolderSize, type FsEntry, type FsPath, type RemoveOptions, type RenameOptions, type SearchHit, type SearchOptions, type Vfs, type WriteOptions } from './vfs';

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

// The core sends progress only to a listener that asked for it.
function progressArg<T>(listener: ((message: T) => void) | undefined): { progress?: Channel<T> } {
  return listener ? { progress: new Channel<T>(listener) } : {};
}

function refuseTaken(reply: TakenReply | null, path: FsPath): void {
  if (reply?.exists === undefined) return;
  throw new TargetExistsError(reply.exists ?? { name: lastName(path), isDir: false, size: 0, mtime: 0 });
}

export class NativeFs implements Vfs {
  readonly native = true as const;

  constructor(
    readonly id: string,
    readonly label: string,
    readonly drive: string,
  ) {}

  private at(path: FsPath): { drive: string; path: FsPath } {
    return { drive: this.drive, path };
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    return entriesOf(await callFs<ListingColumns>('fs_list', this.at(path)));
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

  readBytes(path: FsPath): Promise<Uint8Array<ArrayBuffer>> {
    return callFs<Uint8Array<ArrayBuffer>>('fs_read', { ...this.at(path), limit: null }, { bulk: true });
  }

  readHead(path: FsPath, limit: number): Promise<Uint8Array> {
    return callFs<Uint8Array>('fs_read', { ...this.at(path), limit }, { bulk: true });
  }

  // Pieces of 8 MiB, strictly one after another; any failure removes the part file before rethrowing.
  // Each piece is a slice of the Blob or a view of the bytes: no copy in the page.
  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const tag = newWriteTag();
    const mtime = bodyTime(data);
    const size = bodySize(data);
    let position = 0;
    try {
      do {
        if (options.cancelled?.()) throw new CancelError();
        const end = Math.min(size, position + WRITE_PIECE_BYTES);
        const piece = bodyPiece(data, position, end);
        const header = { drive: this.drive, path, tag, append: position > 0, last: end >= size, mtime, ...keeping(options) };
        refuseTaken(await callFs<TakenReply | null>('fs_write', piece, { headers: { 'x-tbrx': encodeURIComponent(JSON.stringify(header)) } }), path);
        options.onProgress?.(end - position);
        position = end;
      } while (position < size);
    } catch (error) {
      // a taken name leaves no part file behind
      if (!(error instanceof TargetExistsError)) await callFs('fs_abort_write', { drive: this.drive, path, tag }).catch(() => {});
      throw error;
    }
  }

  async mkdir(path: FsPath): Promise<void> {
    await callFs('fs_mkdir', this.at(path));
  }

  async remove(path: FsPath, options: RemoveOptions = {}): Promise<void> {
    await callFs('fs_remove', { ...this.at(path), trash: options.trash === true });
  }

  rename(from: FsPath, to: FsPath, options: RenameOptions = {}): Promise<boolean> {
    return callFs<boolean>('fs_rename', { fd: this.drive, fp: from, td: this.drive, tp: to, ...keeping(options) });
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
      const args = { fd: this.drive, fp: from, td: target.drive, tp: to, op, progress, ...keeping(options) };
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
