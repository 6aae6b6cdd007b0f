// A zip file opened as a folder. A zip of a few MiB, or one whose file system reads no pieces, is held in
// memory; a larger one is read from its file as it is needed (its directory when it is opened, an entry
// when it is read), so that the page never holds it whole. Changes stay in memory until `flush`, which
// rebuilds the zip and writes it over the file through its home, as it is made where the home takes a file
// so; only then is the enclosing file changed. The zip's comment stays with it. Files copied in from a file system that reads pieces are
// read only then, piece by piece. The rebuild carries every entry it did not change over as it is stored
// (name bytes, time, attributes, data), entries the tree does not show included. The tree is indexed from
// the zip's central directory: entry names are split into paths (zip_names.ts), folders that names only
// imply get nodes of their own.

import { coreFailure } from '../shell/core_failure';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { bodyTime, ownBytes, type FileBody, type FileSource } from './file_body';
import { checkHeld } from './page_limits';
import { validName } from './valid_name';
import { rootEntry, lastName, sameStamp, TargetExistsError, type FileSink, type FileStamp, type FsEntry, type FsPath, type OpenWriteOptions, type RemoveOptions, type Vfs, type WriteOptions } from './vfs';
import { keptUnder, writeZip, type BuildEntry, type KeptEntry, type ZipEntry } from './zip_build';
import { bytesInPieces, HELD_ZIP, heldBytes, zipPieces, type ZipBytes } from './zip_bytes';
import { readZipDirectory, type ZipDirEntry, type ZipDirectory } from './zip_directory';
import { unpackEntry, ZipEntryError } from './zip_extract';
import { entryHead, localRecordOf, packedOf } from './zip_local';
import { entryPath } from './zip_names';
import { unpackOnWorker, workersAvailable } from './zip_worker_client';
import { WriteBackSink } from './zip_write_back';

// `entry`: the directory entry the node stands for; `data`: content written since the last flush, or
// `source`, where that content is read from when the zip is written back; `original`: the node comes from
// the zip as indexed (an entry, or a folder its names imply), not from a change; `implied`: a folder no
// entry of its own stands for.
interface ZipNode {
  dir: boolean;
  size: number;
  mtime: number;
  mode?: number;
  entry?: number;
  data?: Uint8Array;
  source?: FileSource;
  original?: true;
  implied?: true;
}

// Where a zip opened as a folder lives: its size, time and version now (null when it is gone), reading it, and
// writing a new zip over it.
export interface ZipHome {
  stat(): Promise<FileStamp | null>;
  read(): Promise<Blob>;
  // The same as bytes, where its file system has them without a Blob in between.
  readBytes?(): Promise<Uint8Array<ArrayBuffer>>;
  // At most `length` bytes from `offset` on, where its file system reads pieces: a large zip is then never read whole.
  readPiece?(offset: number, length: number): Promise<Uint8Array>;
  write(zip: Uint8Array<ArrayBuffer>, cancelled?: () => boolean): Promise<void>;
  // The new zip written as it is made, where its file system takes a file so; options as for Vfs.openWrite.
  openWrite?(options?: OpenWriteOptions): FileSink;
}

// A zip held by no file system (unpacking): `file` as it is, a new zip handed to `writeBack`.
export function detachedHome(file: Blob, writeBack: (zip: Uint8Array<ArrayBuffer>) => Promise<void> = async () => {}): ZipHome {
  return { stat: async () => ({ size: file.size, mtime: 0 }), read: async () => file, write: writeBack };
}

// The file a zip was opened from, in the file system that holds it.
export interface ZipContainer {
  vfs: Vfs;
  path: FsPath;
}

const WORKER_ABOVE = 128 * 1024;
// The pieces in which a kept entry's stored data goes from the old zip into the new one.
const KEPT_PIECE = 4 * 1024 * 1024;
const PERMISSIONS = 0o7777;
const TYPE_BITS = 0o170000;
const LINK_TYPE = 0o120000;
const LINK_MODE = LINK_TYPE | 0o777;

// An entry made on Unix as a symbolic link: its data is the link's text.
function isLink(node: ZipNode | undefined): boolean {
  return node?.mode !== undefined && (node.mode & TYPE_BITS) === LINK_TYPE;
}

async function wholeSource(source: FileSource): Promise<Uint8Array> {
  const data = new Uint8Array(source.size);
  let at = 0;
  for await (const piece of source.pieces()) {
    if (at + piece.length > data.length) throw coreFailure('sourceChanged');
    data.set(piece, at);
    at += piece.length;
  }
  if (at !== data.length) throw coreFailure('sourceChanged');
  return data;
}

function toFile(data: Uint8Array, name: string, mtime: number): File {
  return new File([data as BlobPart], name, { lastModified: mtime || Date.now() });
}

function translated(error: unknown): unknown {
  if (error instanceof ZipEntryError) return new Error(translateText(error.text, { ...error.params, name: shownText(String(error.params.name)) }));
  return error;
}

// Every proper prefix of a key: the folders it lies in.
function foldersOf(key: string): string[] {
  const parts = key.split('/');
  return parts.slice(1).map((_, depth) => parts.slice(0, depth + 1).join('/'));
}

export class ZipFs implements Vfs {
  // unzip tools read "\" as a separator
  readonly noBackslash = true as const;
  readonly windowsNames = true as const;
  private zip: ZipBytes = heldBytes([]);
  private directory: ZipDirectory = { entries: [], central: () => new Uint8Array(0), comment: new Uint8Array(0) };
  // the key of each directory entry; null for one the tree does not show
  private keys: (string | null)[] = [];
  private nodes = new Map<string, ZipNode>();
  private kids = new Map<string, Set<string>>();
  private dirty = false;
  private flushing: Promise<void> = Promise.resolve();
  // while the zip is written back: changes wait for it, so that they are made to the zip as written
  private writing: Promise<void> | null = null;
  // the zip's file as the page read it last; null when it is gone
  private base: FileStamp | null = null;

  private constructor(
    readonly id: string,
    readonly label: string,
    private readonly home: ZipHome,
    readonly container?: ZipContainer,
  ) {}

  static async open(id: string, label: string, home: ZipHome, container?: ZipContainer): Promise<ZipFs> {
    const zip = new ZipFs(id, label, home, container);
    await zip.load();
    return zip;
  }

  // What changes whenever the zip file does, or another file takes its place; null when it is gone.
  private homeState(): Promise<FileStamp | null> {
    return this.home.stat();
  }

  // The zip as it is in its home now; what was pending is dropped.
  private async load(): Promise<void> {
    const state = await this.homeState();
    await this.index(await this.bytesOf(state));
    this.base = state;
  }

  private async bytesOf(state: { size: number } | null): Promise<ZipBytes> {
    const readPiece = this.piecesOfHome();
    if (state && state.size > HELD_ZIP && readPiece) return bytesInPieces(state.size, readPiece);
    if (state) checkHeld(this.label, state.size);
    const bytes = this.home.readBytes ? await this.home.readBytes() : new Uint8Array(await (await this.home.read()).arrayBuffer());
    checkHeld(this.label, bytes.length);
    return heldBytes([bytes]);
  }

  private piecesOfHome(): ((offset: number, length: number) => Promise<Uint8Array>) | undefined {
    const { home } = this;
    return home.readPiece && ((offset, length) => home.readPiece!(offset, length));
  }

  // Shows the zip as it is now when it changed in its home since it was read, unless changes are pending.
  async refresh(): Promise<void> {
    if (this.dirty || sameStamp(await this.homeState(), this.base)) return;
    await this.load();
  }

  // The tree of `zip`, which it shows from now on.
  private async index(zip = this.zip): Promise<void> {
    const directory = await readZipDirectory(zip);
    this.zip = zip;
    this.directory = directory;
    this.nodes = new Map();
    this.kids = new Map([['', new Set()]]);
    this.keys = directory.entries.map(({ name, size, mtime, mode }, entry) => {
      const path = entryPath(name);
      if (!path) return null;
      const dir = name.endsWith('/');
      this.addNode(path, { dir, size: dir ? 0 : size, mtime, mode, entry, original: true });
      return path.join('/');
    });
    this.dirty = false;
  }

  private childrenOf(key: string): Set<string> {
    let set = this.kids.get(key);
    if (!set) this.kids.set(key, (set = new Set()));
    return set;
  }

  // Every missing level above becomes a folder of unknown time; a node of the same key is replaced.
  private addNode(path: FsPath, node: ZipNode): void {
    for (let depth = 1; depth <= path.length; depth++) {
      const key = path.slice(0, depth).join('/');
      if (depth < path.length && !this.nodes.has(key)) {
        this.nodes.set(key, { dir: true, size: 0, mtime: 0, implied: true, ...(node.original && { original: true }) });
      }
      this.childrenOf(path.slice(0, depth - 1).join('/')).add(path[depth - 1]);
    }
    const key = path.join('/');
    this.nodes.set(key, node);
    if (node.dir) this.childrenOf(key);
  }

  // Changes in memory never put a file where a folder of the path should be, and every name they add
  // passes the zip's name rule (names it already holds stay as they are).
  private checkParents(path: FsPath): void {
    for (let depth = 1; depth <= path.length; depth++) {
      const node = this.nodes.get(path.slice(0, depth).join('/'));
      if (node && !node.dir && depth < path.length) throw coreFailure('itemIsFile', { name: path[depth - 1] });
      const problem = node ? null : validName(path[depth - 1]!, this);
      if (problem !== null) throw new Error(problem);
    }
  }

  private changed(): void {
    this.dirty = true;
  }

  // Changes wait while the zip is written back.
  private async settled(): Promise<void> {
    while (this.writing) await this.writing;
  }

  private entryOf(name: string, node: ZipNode): FsEntry {
    const entry: FsEntry = { name, isDir: node.dir, size: node.size, mtime: node.mtime };
    if (node.mode !== undefined) entry.mode = node.mode & PERMISSIONS;
    if (isLink(node)) entry.link = true;
    return entry;
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    const key = path.join('/');
    const names = this.kids.get(key);
    if (!names || this.nodes.get(key)?.dir === false) throw new Error('Folder not found in archive');
    const prefix = key ? key + '/' : '';
    return [...names].map((name) => this.entryOf(name, this.nodes.get(prefix + name)!));
  }

  async stat(path: FsPath): Promise<FsEntry | null> {
    if (path.length === 0) return rootEntry();
    const node = this.nodes.get(path.join('/'));
    return node ? this.entryOf(lastName(path), node) : null;
  }

  private fileNode(path: FsPath): ZipNode {
    const node = this.nodes.get(path.join('/'));
    if (!node || node.dir) throw new Error('File not found in archive');
    return node;
  }

  private storedEntry(node: ZipNode): ZipDirEntry {
    const entry = node.entry === undefined ? undefined : this.directory.entries[node.entry];
    if (!entry) throw new Error('Cannot extract entry');
    return entry;
  }

  async read(path: FsPath): Promise<File> {
    const node = this.fileNode(path);
    return toFile(await this.contentOf(node, lastName(path)), lastName(path), node.mtime);
  }

  // The content without a File around it, whose making and reading back cost the browser more than a
  // small entry's unpacking. Not to be changed: it may be the node's own.
  async readBytes(path: FsPath): Promise<Uint8Array<ArrayBuffer>> {
    const node = this.fileNode(path);
    return (await this.contentOf(node, lastName(path))) as Uint8Array<ArrayBuffer>;
  }

  private async contentOf(node: ZipNode, name: string): Promise<Uint8Array> {
    if (node.data) return node.data;
    if (node.source) {
      checkHeld(name, node.source.size);
      return wholeSource(node.source);
    }
    const entry = this.storedEntry(node);
    checkHeld(name, entry.size);
    return this.extract(entry);
  }

  async readLink(path: FsPath): Promise<Uint8Array> {
    const node = this.fileNode(path);
    if (!isLink(node)) throw new Error('File not found in archive');
    return this.contentOf(node, lastName(path));
  }

  // Only as much of the entry is read and unpacked as the head needs.
  async readHead(path: FsPath, limit: number): Promise<Uint8Array> {
    const node = this.fileNode(path);
    if (node.data) return node.data.slice(0, limit);
    if (node.source) return (await wholeSource(node.source)).slice(0, limit);
    const entry = this.storedEntry(node);
    checkHeld(lastName(path), Math.min(entry.size, limit));
    try {
      return await entryHead(this.zip, entry, limit);
    } catch (error) {
      throw translated(error);
    }
  }

  // Large entries are unpacked on a worker where there is one.
  private async extract(entry: ZipDirEntry): Promise<Uint8Array> {
    try {
      const packed = await packedOf(this.zip, entry);
      if (workersAvailable() && entry.size > WORKER_ABOVE) return await unpackOnWorker(packed, entry);
      return unpackEntry(packed, entry);
    } catch (error) {
      throw translated(error);
    }
  }

  // `mode` of the options: the Unix permission bits the entry is written with; without it a file written
  // over an entry keeps that entry's mode.
  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const bytes = await ownBytes(data);
    await this.settled();
    const existing = this.placeFile(path, options);
    this.addNode(path, { dir: false, size: bytes.length, mtime: bodyTime(data, options.mtime), mode: this.modeOver(existing, options), data: bytes });
    this.changed();
  }

  // A file whose content is read from `source` only when the zip is written back, piece by piece; the source
  // must stay readable until then.
  async writeFrom(path: FsPath, source: FileSource, options: WriteOptions = {}): Promise<void> {
    await this.settled();
    const existing = this.placeFile(path, options);
    this.addNode(path, { dir: false, size: source.size, mtime: options.mtime || Date.now(), mode: this.modeOver(existing, options), source });
    this.changed();
  }

  private modeOver(existing: ZipNode | undefined, options: WriteOptions): number | undefined {
    return options.mode ?? (isLink(existing) ? undefined : existing?.mode);
  }

  async writeLink(path: FsPath, text: Uint8Array, options: { noReplace?: boolean; mtime?: number } = {}): Promise<void> {
    await this.settled();
    this.placeFile(path, options);
    this.addNode(path, { dir: false, size: text.length, mtime: options.mtime || Date.now(), mode: LINK_MODE, data: text.slice() });
    this.changed();
  }

  // Whether a file may take the path: the node it replaces, if any. Looked up after the caller's reads:
  // another write may have taken the name meanwhile.
  private placeFile(path: FsPath, options: { noReplace?: boolean }): ZipNode | undefined {
    const existing = this.nodes.get(path.join('/'));
    if (existing && options.noReplace) throw new TargetExistsError(this.entryOf(lastName(path), existing));
    if (path.length === 0 || existing?.dir) throw coreFailure('itemIsFolder', { name: lastName(path) });
    this.checkParents(path);
    return existing;
  }

  async mkdir(path: FsPath): Promise<void> {
    if (path.length === 0) return;
    await this.settled();
    const node = this.nodes.get(path.join('/'));
    if (node && !node.dir) throw coreFailure('fileInTheWay');
    if (node) return;
    this.checkParents(path);
    this.addNode(path, { dir: true, size: 0, mtime: Date.now() });
    this.changed();
  }

  // Moves a node and everything below it in memory; the entries keep their content and modes. false when
  // the new name is taken or lies inside the item itself.
  async rename(from: FsPath, to: FsPath): Promise<boolean> {
    await this.settled();
    const key = from.join('/');
    const target = to.join('/');
    const node = this.nodes.get(key);
    if (!node || from.length === 0 || to.length === 0 || this.nodes.has(target) || target.startsWith(key + '/')) return false;
    this.checkParents(to);
    const below = key + '/';
    const moved = [...this.nodes].filter(([k]) => k === key || k.startsWith(below));
    for (const map of [this.nodes, this.kids]) {
      for (const k of [...map.keys()]) if (k === key || k.startsWith(below)) map.delete(k);
    }
    this.kids.get(from.slice(0, -1).join('/'))?.delete(lastName(from));
    // shortest keys first: a folder is placed before what it holds
    moved.sort(([a], [b]) => a.length - b.length);
    for (const [k, { original: _original, implied: _implied, ...rest }] of moved) {
      this.addNode([...to, ...k.slice(key.length).split('/').filter(Boolean)], rest);
    }
    this.changed();
    return true;
  }

  async remove(path: FsPath, options: RemoveOptions = {}): Promise<void> {
    await this.settled();
    const key = path.join('/');
    if (options.emptyFolder) {
      if (!this.nodes.get(key)?.dir) throw coreFailure('notFound');
      if ((this.kids.get(key)?.size ?? 0) > 0) throw coreFailure('notEmpty');
    }
    if (!this.nodes.has(key)) return;
    const below = key + '/';
    for (const map of [this.nodes, this.kids]) {
      for (const k of [...map.keys()]) if (k === key || k.startsWith(below)) map.delete(k);
    }
    this.kids.get(path.slice(0, -1).join('/'))?.delete(lastName(path));
    this.changed();
  }

  // Flushes run one after another; a change made while one writes waits for it and is written by the next.
  // A failed or cancelled flush shows the zip as it is in its home again: what was pending is dropped.
  // `progress` hears the bytes of new content written so far and in all.
  flush(cancelled?: () => boolean, progress?: (bytesDone: number, bytesTotal: number) => void): Promise<void> {
    const run = this.flushing.then(() => this.flushRounds(cancelled, progress));
    this.flushing = run.catch(() => {});
    return run;
  }

  private async flushRounds(cancelled: (() => boolean) | undefined, progress: ((bytesDone: number, bytesTotal: number) => void) | undefined): Promise<void> {
    try {
      while (this.dirty) {
        if (!sameStamp(await this.homeState(), this.base)) {
          throw new Error(translateText('"{name}" was changed on disk after it was opened here; nothing was written to it.', { name: shownText(this.label) }));
        }
        let written = () => {};
        this.writing = new Promise((resolve) => (written = resolve));
        try {
          const newZip = await this.writeBack(cancelled, progress);
          const state = await this.homeState();
          await this.index(newZip(state));
          this.base = state;
        } finally {
          this.writing = null;
          written();
        }
      }
    } catch (error) {
      // what was pending is dropped: a zip that its home still holds as it was is shown again without reading it
      const unchanged = sameStamp(await this.homeState().catch(() => null), this.base);
      await (unchanged ? this.index() : this.load()).catch(() => this.index());
      throw translated(error);
    }
  }

  // Writes the new zip into its home; answers the zip as the page reads it from now on, given the home's state
  // after the write.
  private async writeBack(cancelled: (() => boolean) | undefined, progress: ((bytesDone: number, bytesTotal: number) => void) | undefined): Promise<(state: FileStamp | null) => ZipBytes> {
    const entries = await this.entries();
    const bytesTotal = [...this.nodes.values()].reduce((sum, node) => sum + (node.data || node.source ? node.size : 0), 0);
    let bytesDone = 0;
    // Only over the file the page read: the entries kept as stored are copied from it where it lies.
    const file = this.home.openWrite?.({ cancelled, ...(this.base && { base: this.base }) });
    const sink = new WriteBackSink(file, this.piecesOfHome(), this.zip);
    const hooks = {
      cancelled,
      heldAs: file ? undefined : this.label,
      onBytes: (bytes: number) => progress?.((bytesDone += bytes), bytesTotal),
    };
    try {
      await writeZip(entries, sink, hooks, this.directory.comment);
      if (file) await file.close();
    } catch (error) {
      await file?.abort();
      throw error;
    }
    if (file) return (state) => sink.written(state);
    const zip = sink.joined();
    await this.home.write(zip, cancelled);
    return () => heldBytes([zip]);
  }

  // An entry as it is stored: its local record read from the zip, its data going over piece by piece.
  private async kept(entry: ZipDirEntry): Promise<KeptEntry> {
    const zip = this.zip;
    const { head, dataStart, end } = await localRecordOf(zip, entry);
    return {
      head,
      body: () => zipPieces(zip, dataStart, end, KEPT_PIECE),
      central: this.directory.central(entry),
      offsetField: entry.offsetField,
      stored: { head: entry.localOffset, body: dataStart, end },
    };
  }

  // A node written or moved since the zip was read: a moved one is its stored entry under its new name.
  private async fresh(key: string, node: ZipNode): Promise<BuildEntry> {
    if (node.entry !== undefined && node.data === undefined && node.source === undefined) return keptUnder(await this.kept(this.storedEntry(node)), key, node.dir);
    const entry: ZipEntry = { name: key, dir: node.dir, mtime: node.mtime, size: node.size, mode: node.mode };
    const { data, source } = node;
    if (source) entry.pieces = () => source.pieces();
    else entry.read = async () => data ?? new Uint8Array(0);
    if (isLink(node)) entry.link = true;
    return entry;
  }

  // The directory's order is kept: an untouched entry as it is stored, a changed one's new content in
  // the place of its first stored entry. Entries made in memory follow in key order, and a folder that
  // only names implied gets an entry of its own once nothing below it has one.
  // Their local records are looked up all at once, so that the reads of a zip read in pieces share requests.
  private entries(): Promise<BuildEntry[]> {
    const list: Promise<BuildEntry>[] = [];
    const written = new Set<string>();
    this.directory.entries.forEach((entry, index) => {
      const key = this.keys[index];
      const node = key === null ? undefined : this.nodes.get(key);
      if (key === null || node?.original) list.push(this.kept(entry));
      else if (node && !written.has(key)) list.push(this.fresh(key, node));
      else return;
      if (key !== null) written.add(key);
    });
    const added: string[] = [];
    for (const [key, node] of this.nodes) {
      if (!written.has(key) && !node.original && !node.implied) added.push(key);
    }
    const holders = new Set([...written, ...added].flatMap(foldersOf));
    const implied = [...this.nodes].filter(([key, node]) => node.implied && !written.has(key)).map(([key]) => key);
    for (const key of implied.sort().reverse()) {
      if (holders.has(key)) continue;
      added.push(key);
      for (const folder of foldersOf(key)) holders.add(folder);
    }
    return Promise.all([...list, ...added.sort().map((key) => this.fresh(key, this.nodes.get(key)!))]);
  }
}
