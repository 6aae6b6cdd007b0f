// A zip file opened as a folder, held whole in memory. Changes stay in memory until `flush`, which
// rebuilds the zip and hands it to the write-back of whoever opened it; only then is the enclosing file
// changed. The tree is indexed from the zip's central directory: entry names are split into paths
// (zip_names.ts), folders that names only imply get nodes of their own.

import { translateText } from '../ui/translate';
import { rootEntry, lastName, TargetExistsError, type FsEntry, type FsPath, type Vfs, type WriteOptions } from './vfs';
import { buildZip, type ZipEntry } from './zip_build';
import { readZipDirectory, type ZipDirEntry } from './zip_directory';
import { extractEntries, ZipEntryError } from './zip_extract';
import { entryPath } from './zip_names';
import { extractOnWorker, workersAvailable } from './zip_worker_client';

// `zname`: the name stored in `orig` (absent for nodes made in memory); `data`: content written
// since the last flush.
interface ZipNode {
  dir: boolean;
  size: number;
  mtime: number;
  zname?: string;
  data?: Uint8Array;
}

export type ZipWriteBack = (zip: Blob) => Promise<void>;

const BATCH_BYTES = 48 * 1024 * 1024;
const WORKER_ABOVE = 128 * 1024;

function toFile(data: Uint8Array, name: string, mtime: number): File {
  return new File([data as BlobPart], name, { lastModified: mtime || Date.now() });
}

export class ZipFs implements Vfs {
  // unzip tools read "\" as a separator
  readonly noBackslash = true as const;
  private directory = new Map<string, ZipDirEntry>();
  private nodes = new Map<string, ZipNode>();
  private kids = new Map<string, Set<string>>();
  private dirty = false;
  // counts changes, so that a flush can tell whether the tree moved on while it was writing
  private version = 0;
  private flushing: Promise<void> = Promise.resolve();

  private constructor(
    readonly id: string,
    readonly label: string,
    private readonly writeBack: ZipWriteBack,
    private orig: Uint8Array,
  ) {}

  static async open(id: string, label: string, file: Blob, writeBack: ZipWriteBack): Promise<ZipFs> {
    const zip = new ZipFs(id, label, writeBack, new Uint8Array(await file.arrayBuffer()));
    zip.index();
    return zip;
  }

  private index(): void {
    this.directory = readZipDirectory(this.orig);
    this.nodes = new Map();
    this.kids = new Map([['', new Set()]]);
    for (const { name, size, mtime } of this.directory.values()) {
      const path = entryPath(name);
      if (!path) continue;
      const dir = name.endsWith('/');
      this.addNode(path, { dir, size: dir ? 0 : size, mtime, zname: name });
    }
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
      if (depth < path.length && !this.nodes.has(key)) this.nodes.set(key, { dir: true, size: 0, mtime: 0 });
      this.childrenOf(path.slice(0, depth - 1).join('/')).add(path[depth - 1]);
    }
    const key = path.join('/');
    this.nodes.set(key, node);
    if (node.dir) this.childrenOf(key);
  }

  // Changes in memory never put a file where a folder of the path should be.
  private checkParents(path: FsPath): void {
    for (let depth = 1; depth < path.length; depth++) {
      const node = this.nodes.get(path.slice(0, depth).join('/'));
      if (node && !node.dir) throw new Error(`"${path[depth - 1]}" is a file, not a folder`);
    }
  }

  private changed(): void {
    this.dirty = true;
    this.version++;
  }

  private entryOf(name: string, node: ZipNode): FsEntry {
    return { name, isDir: node.dir, size: node.size, mtime: node.mtime };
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

  async read(path: FsPath): Promise<File> {
    const node = this.nodes.get(path.join('/'));
    if (!node || node.dir) throw new Error('File not found in archive');
    if (node.data) return toFile(node.data, lastName(path), node.mtime);
    const data = node.zname === undefined ? undefined : (await this.extract([node.zname], node.size)).get(node.zname);
    if (!data) throw new Error('Cannot extract entry');
    return toFile(data, lastName(path), node.mtime);
  }

  // Large extractions run on a worker where there is one; the answer maps stored names to bytes.
  private async extract(names: readonly string[], bytes: number): Promise<Map<string, Uint8Array>> {
    const entries = names.map((name) => this.directory.get(name)).filter((entry) => entry !== undefined);
    try {
      if (workersAvailable() && bytes > WORKER_ABOVE) return await extractOnWorker(this.orig, entries);
      return extractEntries(this.orig, entries);
    } catch (error) {
      if (error instanceof ZipEntryError) throw new Error(translateText(error.text, error.params));
      throw error;
    }
  }

  async write(path: FsPath, data: Blob, options: WriteOptions = {}): Promise<void> {
    const bytes = new Uint8Array(await data.arrayBuffer());
    // looked up after the read: another write may have taken the name meanwhile
    const existing = this.nodes.get(path.join('/'));
    if (existing && options.noReplace) throw new TargetExistsError(this.entryOf(lastName(path), existing));
    if (path.length === 0 || existing?.dir) throw new Error(`"${lastName(path)}" is a folder`);
    this.checkParents(path);
    const mtime = (data instanceof File && data.lastModified) || Date.now();
    this.addNode(path, { dir: false, size: bytes.length, mtime, data: bytes });
    this.changed();
  }

  async mkdir(path: FsPath): Promise<void> {
    if (path.length === 0) return;
    const node = this.nodes.get(path.join('/'));
    if (node && !node.dir) throw new Error('A file with this name exists');
    if (node) return;
    this.checkParents(path);
    this.addNode(path, { dir: true, size: 0, mtime: Date.now() });
    this.changed();
  }

  async remove(path: FsPath): Promise<void> {
    const key = path.join('/');
    if (!this.nodes.has(key)) return;
    const below = key + '/';
    for (const map of [this.nodes, this.kids]) {
      for (const k of [...map.keys()]) if (k === key || k.startsWith(below)) map.delete(k);
    }
    this.kids.get(path.slice(0, -1).join('/'))?.delete(lastName(path));
    this.changed();
  }

  // Flushes run one after another; changes made while one is writing are written by another round.
  flush(): Promise<void> {
    const run = this.flushing.then(() => this.flushRounds());
    this.flushing = run.catch(() => {});
    return run;
  }

  private async flushRounds(): Promise<void> {
    while (this.dirty) {
      const version = this.version;
      const zip = await buildZip(this.entries());
      await this.writeBack(zip);
      if (version !== this.version) continue;
      this.orig = new Uint8Array(await zip.arrayBuffer());
      this.index();
      this.dirty = false;
    }
  }

  // One entry per node in key order. Unchanged entries are read from `orig` in batches of about
  // 48 MiB: never one extraction per entry, never the whole zip unpacked at once.
  private entries(): ZipEntry[] {
    const keys = [...this.nodes.keys()].sort();
    const nodes = keys.map((key) => this.nodes.get(key)!);
    let batch = new Map<string, Uint8Array>();
    const loadBatch = async (from: number) => {
      const names: string[] = [];
      let total = 0;
      for (let k = from; k < nodes.length && total <= BATCH_BYTES; k++) {
        const node = nodes[k];
        if (node.dir || node.data || node.zname === undefined) continue;
        names.push(node.zname);
        total += node.size;
      }
      batch = await this.extract(names, total);
    };
    return nodes.map((node, k) => ({
      name: keys[k],
      dir: node.dir,
      mtime: node.mtime,
      size: node.size,
      read: async () => {
        if (node.data) return node.data;
        if (node.zname === undefined) return new Uint8Array(0);
        if (!batch.has(node.zname)) await loadBatch(k);
        return batch.get(node.zname) ?? new Uint8Array(0);
      },
    }));
  }
}
