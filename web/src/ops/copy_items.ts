// Copying and moving between any two file systems of the page. The tree is walked once, so totals are
// known; then each item is handled in walk order: folders created, files copied by the core between
// desktop drives and read and written everywhere else. Files are copied side by side and never over an
// entry they did not expect: a taken name comes back from the copy itself and is decided by the job's
// question in walk order (copy_questions.ts). Between desktop drives the core copies a link as a link, and
// so does a link stored in a zip to a place that makes links; elsewhere a link to a file becomes the file's
// content and a link to a folder is left out as a problem. Every item is reached below the folders the user
// chose and never through a link that appeared below them meanwhile (walkRoot).
// A move removes a top-level source only when nothing in its tree failed or was skipped. A cancelled move
// still finishes what it copied, so that each file is in one place: a top-level item copied whole goes as
// after a finished move, and of one copied in part each copied file's source goes.

import { FILE_PIECE, fileSource } from '../fs/file_pieces';
import { lastName, readBody, TargetExistsError, type FolderLoc, type FsEntry, type FsPath, type WriteOptions } from '../fs/vfs';
import { CancelError, errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';
import { newResult, type ConflictChoice, type JobContext, type OpResult } from './job_context';
import { CopyPool } from './copy_pool';
import { QuestionQueue } from './copy_questions';
import { ExistsAnswers } from './exists_decision';
import { keepBothName, pathStartsWith, samePath } from '../fs/names';
import { intoOwnArchive } from './into_itself';
import { flushInto, recordFailure, type FlushControl } from './op_steps';
import { linkLeftOut, walkRoot, walkTree, type TreeItem } from './walk';

export interface CopyOptions {
  move?: boolean;
  rename?: string; // new name of the single item copied
}

// How one copy of a file treats a taken name: `first` hands it to the questions, `replace` writes over it,
// `keepBoth` moves on to the next free numbered name.
type CopyMode = 'first' | 'replace' | 'keepBoth';

// A file whose first copy found its name taken.
interface TakenName {
  index: number;
  item: TreeItem;
  target: FsPath;
  existing: FsEntry;
}

// A name a keep-both copy can take (numberedName's form): such a file waits for every decision before it, so
// that it meets a keep-both copy of an earlier file as a copy of one file after another would.
const NUMBERED = / \(\d+\)/;

// Errors that end the call before anything is touched.
async function refusal(from: FolderLoc, names: readonly string[], to: FolderLoc, renamed: boolean): Promise<string | null> {
  const intoArchive = intoOwnArchive(from, names, to);
  if (intoArchive !== null) return intoArchive;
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
  // walk indexes of the items that are in the target: folders made or found, files copied
  private readonly finished = new Set<number>();
  // folders that were not in the target before the copy: they take their sources' modes (and times)
  private readonly newFolders = new Set<TreeItem>();
  private readonly answers = new ExistsAnswers();
  private items: TreeItem[] = [];
  private questions = new QuestionQueue<TakenName>(0);
  private handled = 0;
  private bytesDone = 0;
  private bytesTotal = 0;
  // both sides desktop drives: the core copies each file, and each link as a link
  private readonly byCore: boolean;
  private readonly pool: CopyPool;
  // failures of files that ended out of walk order, by their place in the walk
  private failures: [number, string][] = [];
  // folders whose name a file takes in the target, by their path in the walk
  private readonly takenByFile = new Set<string>();
  private cancelledInFlight = false;
  // one function for every file's copy
  private readonly cancelled = () => this.ctx.cancelled();
  private readonly checkCancel = () => {
    if (this.ctx.cancelled()) throw new CancelError();
  };
  private readonly decide = (taken: TakenName) => this.decideTaken(taken);
  // where the walk's items are reached: below the folders the user chose, never through a link that
  // appeared there meanwhile (walkRoot)
  private readonly sourceRoot: FolderLoc;
  private readonly targetRoot: FolderLoc;

  constructor(
    readonly from: FolderLoc,
    readonly to: FolderLoc,
    readonly ctx: JobContext,
    private readonly targetName: (name: string) => string,
  ) {
    this.sourceRoot = walkRoot(from);
    this.targetRoot = walkRoot(to);
    this.byCore = from.vfs.native === true && to.vfs.native === true;
    // a desktop drive takes small files in shared requests, from any source
    this.pool = new CopyPool(to.vfs.native === true);
  }

  targetPath(rel: readonly string[]): string[] {
    return [...this.targetRoot.path, this.targetName(rel[0]), ...rel.slice(1)];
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
    const listed = { from: this.from.listed, to: this.to.listed };
    for (const name of names) {
      const target = [...this.to.path, this.targetName(name)];
      const renamed = await vfs.rename([...this.from.path, name], target, { noReplace: true, listed }).catch(() => false);
      if (renamed) this.result.done++;
      else rest.push(name);
    }
    return rest;
  }

  async walk(names: readonly string[]): Promise<void> {
    this.items = await walkTree(this.sourceRoot.vfs, this.sourceRoot.path, names, this.ctx);
    this.bytesTotal = this.items.reduce((sum, item) => sum + item.size, 0);
    this.questions = new QuestionQueue<TakenName>(this.items.length);
    if (this.targetRoot.vfs.setFolderState) await this.findNewFolders();
  }

  // A folder that is there is merged into as it is: its mode stays. Looked up level by level, and only below
  // folders that are there: below a new one every folder is new.
  private async findNewFolders(): Promise<void> {
    const key = (rel: readonly string[]) => rel.join('/');
    const folders = this.items.filter((item) => item.isDir && !item.link);
    const there = new Set<string>();
    for (let depth = 1; ; depth++) {
      const level = folders.filter((item) => item.rel.length === depth && (depth === 1 || there.has(key(item.rel.slice(0, -1)))));
      if (level.length === 0) break;
      const found = await Promise.all(level.map((item) => this.targetRoot.vfs.stat(this.targetPath(item.rel)).then((entry) => entry !== null, () => true)));
      level.forEach((item, index) => {
        if (found[index]) there.add(key(item.rel));
      });
    }
    for (const item of folders) if (!there.has(key(item.rel))) this.newFolders.add(item);
  }

  // The folders the copy made take their sources' modes once their contents are in, since a folder closed
  // to its owner would refuse them; deepest first, and all below a folder its owner cannot enter before it.
  // Out of an archive or the page's storage they take their stored times too, as unzip gives them; between
  // desktop folders they keep the copy's, as cp does.
  private async giveFolderStates(): Promise<void> {
    const vfs = this.targetRoot.vfs;
    if (!vfs.setFolderState) return;
    const setFolderState = vfs.setFolderState.bind(vfs);
    const keepsTimes = this.sourceRoot.vfs.native !== true;
    let setting: Promise<void>[] = [];
    for (let index = this.items.length - 1; index >= 0; index--) {
      const item = this.items[index]!;
      const { mode } = item;
      const mtime = keepsTimes ? item.mtime : 0;
      if ((mode === undefined && !mtime) || !this.newFolders.has(item) || !this.finished.has(index)) continue;
      const set = () => setFolderState(this.targetPath(item.rel), { mode, mtime }).catch((error: unknown) => this.fail(index, item, error));
      if (mode === undefined || (mode & 0o100) !== 0) {
        setting.push(set());
        continue;
      }
      await Promise.all(setting);
      setting = [];
      await set();
    }
    await Promise.all(setting);
  }

  topNames(): string[] {
    return [...new Set(this.items.map((item) => item.rel[0]))];
  }

  private report(file: string): void {
    this.ctx.progress({ file, done: this.handled, total: this.items.length, bytesDone: this.bytesDone, bytesTotal: this.bytesTotal });
  }

  private fail(index: number, item: TreeItem, error: unknown): void {
    this.problem(index, item, `${shownPath(item)}: ${errorText(error)}`);
  }

  private problem(index: number, item: TreeItem, text: string): void {
    this.failures.push([index, text]);
    this.failed.add(item.rel[0]);
  }

  // Items are started in walk order; files run side by side while the next items start. The walk holds
  // while a taken name waits for its question.
  async copyAll(): Promise<void> {
    try {
      for (let index = 0; index < this.items.length; index++) {
        const item = this.items[index]!;
        const paused = this.ctx.wait?.();
        if (paused) await paused;
        this.checkCancel();
        if (this.questions.waiting) await this.questions.settle(0, this.decide, this.checkCancel);
        const shown = shownPath(item);
        this.report(shown);
        try {
          if (item.isDir && !item.link) await this.startFolder(index, item);
          else if (item.isDir && !this.byCore) this.problem(index, item, linkLeftOut(item));
          else if (await this.file(index, item)) continue;
        } catch (error) {
          if (isCancel(error)) throw error;
          this.fail(index, item, error);
        }
        this.questions.answer(index);
        this.handled++;
      }
      await this.questions.settle(this.items.length, this.decide, this.checkCancel);
    } finally {
      await this.pool.drain();
      await this.giveFolderStates();
      this.failures = this.failures.filter(([index]) => !this.belowTakenFolder(this.items[index]!));
      this.failures.sort((a, b) => a[0] - b[0]);
      this.result.errors.push(...this.failures.map(([, text]) => text));
    }
    if (this.cancelledInFlight) throw new CancelError();
    if (this.items.length > 0) this.report(shownPath(this.items[this.items.length - 1]));
  }

  // A folder is made beside the files in flight, not before them: a file's write or copy makes the folders
  // above it itself, so the files after a folder need not wait for its round trip.
  private async startFolder(index: number, item: TreeItem): Promise<void> {
    const target = this.targetPath(item.rel);
    const room = this.pool.room(0);
    if (room) await room;
    const made = this.folder(item).then(
      () => void this.finished.add(index),
      (error: unknown) => this.fail(index, item, error),
    );
    this.pool.start(target.join('/'), 0, made);
  }

  // An existing folder is used as it is; a file in its place is named.
  private async folder(item: TreeItem): Promise<void> {
    const target = this.targetPath(item.rel);
    try {
      await this.targetRoot.vfs.mkdir(target);
    } catch (error) {
      const existing = await this.targetRoot.vfs.stat(target).catch(() => null);
      if (existing && !existing.isDir) {
        this.takenByFile.add(item.rel.join('/'));
        throw new Error(translateText('"{name}" exists and is a file', { name: this.targetRel(item.rel) }));
      }
      throw error;
    }
  }

  // Nothing below a folder whose name a file takes can be made, which that folder's one problem says: the
  // items below fail as a folder on their way is not one, and are not named again.
  private belowTakenFolder(item: TreeItem): boolean {
    return item.rel.slice(0, -1).some((_, depth) => this.takenByFile.has(item.rel.slice(0, depth + 1).join('/')));
  }

  // true when the file's copy was started, which gives it its first answer when it ends.
  private async file(index: number, item: TreeItem): Promise<boolean> {
    const target = this.targetPath(item.rel);
    if (NUMBERED.test(lastName(target))) await this.questions.settle(index, this.decide, this.checkCancel);
    await this.start(index, item, target, 'first');
    return true;
  }

  // Starts a file's copy in the pool once there is room, after any copy of this call to the same name.
  private async start(index: number, item: TreeItem, target: FsPath, mode: CopyMode): Promise<void> {
    const key = target.join('/');
    const writing = this.pool.settled(key);
    if (writing) await writing;
    const room = this.pool.room(item.size);
    if (room) await room;
    this.pool.start(key, item.size, this.copyFile(index, item, target, mode));
  }

  private async decideTaken(taken: TakenName): Promise<void> {
    const { index, item, existing } = taken;
    const action = await this.answers.decide(() => this.ask(item, existing), item.mtime > existing.mtime);
    if (action === 'cancel') throw new CancelError();
    if (action === 'skip') {
      this.skip(item);
      this.bytesDone += item.size;
      this.handled++;
      return;
    }
    if (action === 'write') await this.start(index, item, taken.target, 'replace');
    else await this.start(index, item, await this.keepBothTarget(taken.target), 'keepBoth');
  }

  // A skipped file keeps its source in a move.
  private skip(item: TreeItem): void {
    this.result.skipped++;
    this.failed.add(item.rel[0]);
  }

  private ask(item: TreeItem, existing: FsEntry): Promise<ConflictChoice> {
    const source = { name: lastName(item.rel), isDir: false, size: item.size, mtime: item.mtime };
    return this.ctx.conflict(this.targetRel(item.rel), source, existing);
  }

  // The first free numbered name, once no file of this call is written under a candidate.
  private async keepBothTarget(target: FsPath): Promise<string[]> {
    const folder = target.slice(0, -1);
    const name = await keepBothName(lastName(target), async (candidate) => {
      const path = [...folder, candidate];
      await this.pool.settled(path.join('/'));
      return (await this.targetRoot.vfs.stat(path)) !== null;
    });
    return [...folder, name];
  }

  // A file's copy in the pool; it never rejects. Files in flight count their bytes side by side; each
  // file adds its size, never more. A file's last bytes are shown with the next item, so a small file
  // costs one report. A first copy that finds its name taken is decided at once by a sticky answer, else it
  // gives back what it counted and waits for its question.
  private async copyFile(index: number, item: TreeItem, firstTarget: FsPath, firstMode: CopyMode): Promise<void> {
    const source = [...this.sourceRoot.path, ...item.rel];
    let target = firstTarget;
    let mode = firstMode;
    let counted = 0;
    let taken: TakenName | null = null;
    let skipped = false;
    const options = {
      mode: item.mode,
      mtime: item.mtime,
      cancelled: this.cancelled,
      cancelSignal: this.ctx.cancelSignal,
      noReplace: mode !== 'replace',
      onProgress: (bytes: number) => {
        const added = Math.min(bytes, item.size - counted);
        counted += added;
        this.bytesDone += added;
        if (counted < item.size) this.report(shownPath(item));
      },
    };
    try {
      // a cancel may have come while the file waited for room
      this.checkCancel();
      for (;;) {
        try {
          const copied = (await this.sourceRoot.vfs.copyWithin?.(source, this.targetRoot.vfs, target, options)) === true || (this.keepsLink(item) && (await this.copyLink(item, source, target, options)));
          if (!copied) await this.write(item, source, target, options);
          this.result.done++;
          this.finished.add(index);
          break;
        } catch (error) {
          if (!(error instanceof TargetExistsError)) throw error;
          if (error.existing.isDir) throw new Error(translateText('"{name}" exists and is a folder', { name: this.targetRel(item.rel) }));
          const held = this.answers.held(item.mtime > error.existing.mtime);
          if (mode === 'first' && held === null) {
            taken = { index, item, target, existing: error.existing };
            break;
          }
          // a sticky answer, or a keep-both name taken meanwhile
          const action = mode === 'keepBoth' ? 'keepBoth' : (held ?? 'skip');
          if (action === 'skip') {
            skipped = true;
            break;
          }
          if (action === 'keepBoth') target = await this.keepBothTarget(target);
          mode = action === 'write' ? 'replace' : 'keepBoth';
          options.noReplace = mode !== 'replace';
        }
      }
    } catch (error) {
      if (isCancel(error)) this.cancelledInFlight = true;
      else this.fail(index, item, error);
    }
    if (taken) {
      this.bytesDone -= counted;
      this.questions.add(index, taken);
      return;
    }
    if (skipped) this.skip(item);
    this.bytesDone += item.size - counted;
    this.handled++;
    if (firstMode === 'first') this.questions.answer(index);
  }

  // A large file goes to a file system that reads it from its source when it writes (a zip) without being read
  // here: the page never holds it whole.
  private async write(item: TreeItem, source: FsPath, target: FsPath, options: WriteOptions): Promise<void> {
    const { vfs } = this.sourceRoot;
    const reading = { link: item.link };
    if (this.targetRoot.vfs.writeFrom && vfs.readPiece && item.size > FILE_PIECE) {
      const wait = async () => {
        await this.ctx.wait?.();
      };
      return this.targetRoot.vfs.writeFrom(target, fileSource(vfs, source, item.size, wait, reading), options);
    }
    await this.targetRoot.vfs.write(target, await readBody(vfs, source, item.size, reading), options);
  }

  // The target's closing flush, which may read and write much (a zip's files copied in are read only then):
  // its bytes are the job's progress, and a cancel drops what it would have written.
  flushControl(cancellable: boolean): FlushControl {
    const progress = (bytesDone: number, bytesTotal: number) =>
      this.ctx.progress({ file: this.targetRoot.vfs.label, done: this.handled, total: this.items.length, bytesDone, bytesTotal });
    return cancellable ? { cancelled: this.cancelled, progress } : { progress };
  }

  // A link that its source stores as an entry (a zip's) goes as a link where the target makes links too.
  private keepsLink(item: TreeItem): boolean {
    return item.link && this.sourceRoot.vfs.readLink !== undefined && this.targetRoot.vfs.writeLink !== undefined;
  }

  private async copyLink(item: TreeItem, source: FsPath, target: FsPath, options: { noReplace: boolean }): Promise<boolean> {
    await this.targetRoot.vfs.writeLink!(target, await this.sourceRoot.vfs.readLink!(source), { noReplace: options.noReplace, mtime: item.mtime });
    return true;
  }

  // Nothing is removed when the target could not keep what it received.
  async removeSources(): Promise<void> {
    if (!(await flushInto(this.result, this.targetRoot.vfs, this.flushControl(true)))) return;
    for (const name of this.topNames()) if (!this.failed.has(name)) await this.removeSource(name, [name]);
  }

  // After a cancel: what was copied leaves the source; what was not stays there alone.
  async removeCopiedSources(): Promise<void> {
    if (!(await flushInto(this.result, this.targetRoot.vfs, this.flushControl(false)))) return;
    const whole = new Map<string, boolean>();
    this.items.forEach((item, index) => whole.set(item.rel[0], (whole.get(item.rel[0]) ?? true) && this.finished.has(index)));
    for (const [name, copied] of whole) if (copied) await this.removeSource(name, [name]);
    for (const [index, item] of this.items.entries()) {
      const copiedFile = this.finished.has(index) && !(item.isDir && !item.link);
      if (copiedFile && !whole.get(item.rel[0])) await this.removeSource(shownPath(item), item.rel);
    }
  }

  private async removeSource(name: string, rel: readonly string[]): Promise<void> {
    try {
      await this.sourceRoot.vfs.remove([...this.sourceRoot.path, ...rel]);
    } catch (error) {
      this.result.errors.push(translateText('Cannot remove source "{name}": {err}', { name, err: errorText(error) }));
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
    if (options.move && isCancel(error)) {
      targetFlushed = true;
      await run.removeCopiedSources();
    }
  }
  if (!targetFlushed) await flushInto(run.result, to.vfs, run.flushControl(!run.result.cancelled));
  // after a move within one file system its removals came after the target's flush
  if (from.vfs !== to.vfs || targetFlushed) await flushInto(run.result, from.vfs);
  return run.result;
}
