// Copying and moving between any two file systems of the page. The tree is walked once, so totals are
// known; then each item is handled in walk order: folders created, files copied by the core between
// desktop drives and read and written everywhere else, taken names decided by the job's question.
// A move removes a top-level source only when nothing in its tree failed or was skipped.

import { lastName, type FolderLoc, type FsEntry, type FsPath } from '../fs/vfs';
import { CancelError, errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';
import { newResult, type ConflictChoice, type JobContext, type OpResult } from './job_context';
import { CopyPool } from './copy_pool';
import { keepBothName, pathStartsWith, samePath } from './names';
import { flushInto, recordFailure } from './op_steps';
import { walkTree, type TreeItem } from './walk';

export interface CopyOptions {
  move?: boolean;
  rename?: string; // new name of the single item copied
}

// A choice that answers every later question of the same call.
type StickyChoice = 'overwrite' | 'skip' | 'older' | 'rename';

const STICKY: Partial<Record<ConflictChoice, StickyChoice>> = {
  overwriteAll: 'overwrite',
  skipAll: 'skip',
  older: 'older',
  renameAll: 'rename',
};

// What happens to one file whose target name is taken.
type FileAction = 'copy' | 'skip' | 'keepBoth';

function actionFor(choice: ConflictChoice | StickyChoice, source: TreeItem, existing: FsEntry): FileAction {
  switch (choice) {
    case 'overwrite':
    case 'overwriteAll':
      return 'copy';
    case 'older':
      return source.mtime > existing.mtime ? 'copy' : 'skip';
    case 'rename':
    case 'renameAll':
      return 'keepBoth';
    case 'cancel':
      throw new CancelError();
    default:
      return 'skip';
  }
}

// Errors that end the call before anything is touched.
async function refusal(from: FolderLoc, names: readonly string[], to: FolderLoc, renamed: boolean): Promise<string | null> {
  if (from.vfs !== to.vfs) return null;
  if (!renamed && samePath(from.path, to.path)) return translateText('Source and destination folders are identical.');
  for (const name of names) {
    const item = [...from.path, name];
    if (pathStartsWith(to.path, item) && (await from.vfs.stat(item))?.isDir) {
      return translateText('Cannot copy folder "{name}" into itself.', { name });
    }
  }
  return null;
}

class CopyRun {
  readonly result = newResult();
  // top-level names whose tree had a failed or skipped item: a move keeps their sources
  readonly failed = new Set<string>();
  private sticky: StickyChoice | null = null;
  private items: TreeItem[] = [];
  private handled = 0;
  private bytesDone = 0;
  private bytesTotal = 0;
  // target folders this call created: nothing can stand inside them, so no target is asked about there
  private readonly created = new Set<string>();
  private readonly pool: CopyPool;
  // failures of files that ended out of walk order, by their place in the walk
  private readonly failures: [number, string][] = [];
  private cancelledInFlight = false;
  // one function for every file's copy
  private readonly cancelled = () => this.ctx.cancelled();

  constructor(
    readonly from: FolderLoc,
    readonly to: FolderLoc,
    readonly ctx: JobContext,
    private readonly targetName: (name: string) => string,
  ) {
    this.pool = new CopyPool(from.vfs.native === true && to.vfs.native === true);
  }

  targetPath(rel: readonly string[]): string[] {
    return [...this.to.path, this.targetName(rel[0]), ...rel.slice(1)];
  }

  // The target's path below the target folder, as the messages name it.
  targetRel(rel: readonly string[]): string {
    return [this.targetName(rel[0]), ...rel.slice(1)].join('/');
  }

  // Same-file-system moves to free names are single renames; answers the names still to copy.
  async renameWhereFree(names: readonly string[]): Promise<string[]> {
    const vfs = this.from.vfs;
    if (vfs !== this.to.vfs || !vfs.rename) return [...names];
    const rest: string[] = [];
    for (const name of names) {
      const target = [...this.to.path, this.targetName(name)];
      const renamed = await vfs
        .stat(target)
        .then((existing) => existing === null && vfs.rename!([...this.from.path, name], target))
        .catch(() => false);
      if (renamed) this.result.done++;
      else rest.push(name);
    }
    return rest;
  }

  async walk(names: readonly string[]): Promise<void> {
    this.items = await walkTree(this.from.vfs, this.from.path, names, this.ctx);
    this.bytesTotal = this.items.reduce((sum, item) => sum + item.size, 0);
  }

  topNames(): string[] {
    return [...new Set(this.items.map((item) => item.rel[0]))];
  }

  private report(file: string): void {
    this.ctx.progress({ file, done: this.handled, total: this.items.length, bytesDone: this.bytesDone, bytesTotal: this.bytesTotal });
  }

  private fail(index: number, item: TreeItem, error: unknown): void {
    this.failures.push([index, `${shownPath(item)}: ${errorText(error)}`]);
    this.failed.add(item.rel[0]);
  }

  // Items are decided in walk order; a file's copy may still run while the next items are decided.
  async copyAll(): Promise<void> {
    try {
      for (let index = 0; index < this.items.length; index++) {
        const item = this.items[index]!;
        const paused = this.ctx.wait?.();
        if (paused) await paused;
        if (this.ctx.cancelled()) throw new CancelError();
        const shown = shownPath(item);
        this.report(shown);
        try {
          if (item.isDir) await this.folder(item);
          else if (await this.file(index, item, shown)) continue;
        } catch (error) {
          if (isCancel(error)) throw error;
          this.fail(index, item, error);
        }
        this.handled++;
      }
    } finally {
      await this.pool.drain();
      this.failures.sort((a, b) => a[0] - b[0]);
      this.result.errors.push(...this.failures.map(([, text]) => text));
    }
    if (this.cancelledInFlight) throw new CancelError();
    if (this.items.length > 0) this.report(shownPath(this.items[this.items.length - 1]));
  }

  // The entry at a target (`key`: its path as one text), once no file of this call is written there;
  // null without asking inside a folder this call created, where names of one source folder meet no
  // other name.
  private existing(target: FsPath, key: string): Promise<FsEntry | null> | null {
    if (this.created.has(key.slice(0, key.lastIndexOf('/')))) return null;
    const writing = this.pool.settled(key);
    return writing ? writing.then(() => this.to.vfs.stat(target)) : this.to.vfs.stat(target);
  }

  private async folder(item: TreeItem): Promise<void> {
    const target = this.targetPath(item.rel);
    const key = target.join('/');
    const existing = await this.existing(target, key);
    if (existing && !existing.isDir) throw new Error(translateText('"{name}" exists and is a file', { name: this.targetRel(item.rel) }));
    if (!existing) {
      await this.to.vfs.mkdir(target);
      this.created.add(key);
    }
  }

  // true when the file's copy was started, which counts it as handled when it ends.
  private async file(index: number, item: TreeItem, shown: string): Promise<boolean> {
    let target = this.targetPath(item.rel);
    let key = target.join('/');
    // most targets are known to be free: no wait for them
    const lookUp = this.existing(target, key);
    const existing = lookUp && (await lookUp);
    if (existing) {
      if (existing.isDir) throw new Error(translateText('"{name}" exists and is a folder', { name: this.targetRel(item.rel) }));
      const choice = this.sticky ?? (await this.ask(item, existing));
      const action = actionFor(choice, item, existing);
      if (action === 'skip') {
        this.result.skipped++;
        this.bytesDone += item.size;
        this.failed.add(item.rel[0]);
        return false;
      }
      if (action === 'keepBoth') {
        target = await this.keepBothTarget(target);
        key = target.join('/');
      }
    }
    const room = this.pool.room(item.size);
    if (room) await room;
    this.pool.start(key, item.size, this.copyFile(index, item, target, shown));
    return true;
  }

  private async ask(item: TreeItem, existing: FsEntry): Promise<ConflictChoice> {
    const source = { name: lastName(item.rel), isDir: false, size: item.size, mtime: item.mtime };
    const choice = await this.ctx.conflict(this.targetRel(item.rel), source, existing);
    this.sticky = STICKY[choice] ?? null;
    return choice;
  }

  private async keepBothTarget(target: FsPath): Promise<string[]> {
    const folder = target.slice(0, -1);
    const name = await keepBothName(lastName(target), async (candidate) => {
      const path = [...folder, candidate];
      return (await this.existing(path, path.join('/'))) !== null;
    });
    return [...folder, name];
  }

  // A file's copy in the pool; it never rejects. Files in flight count their bytes side by side; each
  // file adds its size, never more. A file's last bytes are shown with the next item, so a small file
  // costs one report.
  private async copyFile(index: number, item: TreeItem, target: FsPath, shown: string): Promise<void> {
    const source = [...this.from.path, ...item.rel];
    let counted = 0;
    const options = {
      cancelled: this.cancelled,
      cancelSignal: this.ctx.cancelSignal,
      onProgress: (bytes: number) => {
        const added = Math.min(bytes, item.size - counted);
        counted += added;
        this.bytesDone += added;
        if (counted < item.size) this.report(shown);
      },
    };
    try {
      // a cancel may have come while the file waited for room
      if (this.ctx.cancelled()) throw new CancelError();
      const copied = (await this.from.vfs.copyWithin?.(source, this.to.vfs, target, options)) === true;
      if (!copied) await this.to.vfs.write(target, await this.from.vfs.read(source), options);
      this.result.done++;
    } catch (error) {
      if (isCancel(error)) this.cancelledInFlight = true;
      else this.fail(index, item, error);
    }
    this.bytesDone += item.size - counted;
    this.handled++;
  }

  // Nothing is removed when the target could not keep what it received.
  async removeSources(): Promise<void> {
    if (!(await flushInto(this.result, this.to.vfs))) return;
    for (const name of this.topNames()) {
      if (this.failed.has(name)) continue;
      try {
        await this.from.vfs.remove([...this.from.path, name]);
      } catch (error) {
        this.result.errors.push(translateText('Cannot remove source "{name}": {err}', { name, err: errorText(error) }));
      }
    }
  }
}

function shownPath(item: TreeItem): string {
  return item.rel.length === 1 ? item.rel[0]! : item.rel.join('/');
}

export async function copyItems(from: FolderLoc, names: readonly string[], to: FolderLoc, ctx: JobContext, options: CopyOptions = {}): Promise<OpResult> {
  const rename = options.rename !== undefined && names.length === 1 ? options.rename : undefined;
  const refused = await refusal(from, names, to, rename !== undefined);
  if (refused !== null) return { ...newResult(), errors: [refused] };
  const run = new CopyRun(from, to, ctx, (name) => rename ?? name);
  let targetFlushed = false;
  try {
    const rest = options.move ? await run.renameWhereFree(names) : [...names];
    await run.walk(rest);
    await run.copyAll();
    if (options.move) {
      targetFlushed = true;
      await run.removeSources();
    }
  } catch (error) {
    recordFailure(run.result, error);
  }
  if (!targetFlushed) await flushInto(run.result, to.vfs);
  if (from.vfs !== to.vfs) await flushInto(run.result, from.vfs);
  return run.result;
}
