// The browser's storage as the page reaches it, in memory: directory and file handles of File System Access (a
// writable stream that takes the bytes whole at its close, `move`, recursive removal) and the Web Locks of the
// origin's pages.

// Names of entries as a folder holds them, each a file's bytes or a folder.
export type FakeTree = { [name: string]: string | FakeTree };

function notFound(name: string): DOMException {
  return new DOMException(`${name} was not found`, 'NotFoundError');
}

export class FakeFileHandle {
  readonly kind = 'file';
  // what every stream's write was handed, in order, and the sizes its truncates asked for ({ truncate })
  static written: unknown[] = [];
  // a stream that grows past this many bytes is refused as the browser refuses one without room
  static room = Infinity;

  constructor(
    public name: string,
    public parent: FakeDirectoryHandle,
    public bytes = new Uint8Array(0),
  ) {}

  async getFile(): Promise<File> {
    return new File([this.bytes], this.name);
  }

  async createWritable() {
    const chunks: Uint8Array[] = [];
    let size = 0;
    const grow = (to: number) => {
      if (to > FakeFileHandle.room) throw new DOMException('no room', 'QuotaExceededError');
      size = Math.max(size, to);
    };
    let written = 0;
    return {
      truncate: async (to: number) => {
        FakeFileHandle.written.push({ truncate: to });
        grow(to);
      },
      write: async (data: unknown) => {
        FakeFileHandle.written.push(data);
        const bytes = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : (data as Uint8Array);
        written += bytes.length;
        grow(written);
        chunks.push(bytes);
      },
      close: async () => {
        this.bytes = new Uint8Array(await new Blob(chunks as BlobPart[]).arrayBuffer());
      },
      abort: async () => {},
    };
  }

  async move(target: FakeDirectoryHandle, name: string): Promise<void> {
    this.parent.entries.delete(this.name);
    this.name = name;
    this.parent = target;
    target.entries.set(name, this);
  }
}

export class FakeDirectoryHandle {
  readonly kind = 'directory';
  readonly entries = new Map<string, FakeFileHandle | FakeDirectoryHandle>();

  constructor(readonly name = '') {}

  static of(tree: FakeTree, name = ''): FakeDirectoryHandle {
    const folder = new FakeDirectoryHandle(name);
    for (const [entry, content] of Object.entries(tree)) {
      folder.entries.set(entry, typeof content === 'string' ? new FakeFileHandle(entry, folder, new TextEncoder().encode(content)) : FakeDirectoryHandle.of(content, entry));
    }
    return folder;
  }

  // Everything below as a tree, for comparing.
  tree(): FakeTree {
    const tree: FakeTree = {};
    for (const [name, entry] of [...this.entries].sort(([a], [b]) => a.localeCompare(b))) {
      tree[name] = entry instanceof FakeFileHandle ? new TextDecoder().decode(entry.bytes) : entry.tree();
    }
    return tree;
  }

  async getDirectoryHandle(name: string, options: { create?: boolean } = {}): Promise<FakeDirectoryHandle> {
    return this.entry(name, 'directory', options.create, () => new FakeDirectoryHandle(name));
  }

  async getFileHandle(name: string, options: { create?: boolean } = {}): Promise<FakeFileHandle> {
    return this.entry(name, 'file', options.create, () => new FakeFileHandle(name, this));
  }

  // The entry `name` of that kind, made when missing and `create` is set.
  private entry<T extends FakeFileHandle | FakeDirectoryHandle>(name: string, kind: T['kind'], create: boolean | undefined, make: () => T): T {
    const found = this.entries.get(name);
    if (found?.kind === kind) return found as T;
    if (found) throw new DOMException(`${name} is no ${kind}`, 'TypeMismatchError');
    if (!create) throw notFound(name);
    const made = make();
    this.entries.set(name, made);
    return made;
  }

  async removeEntry(name: string, options: { recursive?: boolean } = {}): Promise<void> {
    const found = this.entries.get(name);
    if (!found) throw notFound(name);
    if (found instanceof FakeDirectoryHandle && found.entries.size > 0 && !options.recursive) {
      throw new DOMException(`${name} is not empty`, 'InvalidModificationError');
    }
    this.entries.delete(name);
  }

  async *values(): AsyncIterable<FakeFileHandle | FakeDirectoryHandle> {
    yield* [...this.entries.values()];
  }
}

// Web Locks as the pages of one origin share them: a lock is held until the callback's promise settles.
export class FakeLocks {
  private readonly held = new Map<string, Promise<unknown>>();

  // Holds `name` as another page would, until the answer is called.
  hold(name: string): () => void {
    let release!: () => void;
    void this.request(name, () => new Promise<void>((resolve) => (release = resolve)));
    return () => release();
  }

  async request<T>(name: string, ...args: unknown[]): Promise<T> {
    const callback = args.at(-1) as (lock: { name: string } | null) => Promise<T> | T;
    const options = (args.length > 1 ? args[0] : {}) as { ifAvailable?: boolean };
    if (this.held.has(name) && options.ifAvailable) return callback(null);
    while (this.held.has(name)) await this.held.get(name)!.catch(() => {});
    const running = Promise.resolve().then(() => callback({ name }));
    this.held.set(name, running);
    void running.catch(() => {}).finally(() => {
      if (this.held.get(name) === running) this.held.delete(name);
    });
    return running;
  }
}
