// A thin file system for engine tests: a MemoryFs underneath, every call counted by member name,
// and any member replaceable by the test.

import type { FileBody } from '../../src/fs/file_body';
import { MemoryFs } from '../../src/fs/memory_fs';
import type { FsPath, RenameOptions, Vfs, WriteOptions } from '../../src/fs/vfs';

export type SpyOverrides = Partial<Pick<Vfs, 'rename' | 'write' | 'flush' | 'remove' | 'copyWithin' | 'du'>>;

export class SpyVfs implements Vfs {
  readonly calls: string[] = [];
  readonly inner: MemoryFs;

  constructor(
    readonly id = 'spy',
    readonly label = 'Spy',
    private readonly overrides: SpyOverrides = {},
  ) {
    this.inner = new MemoryFs(id, label);
    if (overrides.flush) this.flush = () => this.track('flush', () => overrides.flush!());
    if (overrides.copyWithin) this.copyWithin = (...args) => this.track('copyWithin', () => overrides.copyWithin!(...args));
    if (overrides.du) this.du = (...args) => this.track('du', () => overrides.du!(...args));
  }

  flush?: () => Promise<void>;
  readHead?: Vfs['readHead'];
  copyWithin?: Vfs['copyWithin'];
  du?: Vfs['du'];

  count(member: string): number {
    return this.calls.filter((c) => c === member).length;
  }

  private track<T>(member: string, run: () => Promise<T>): Promise<T> {
    this.calls.push(member);
    return run();
  }

  list(path: FsPath) {
    return this.track('list', () => this.inner.list(path));
  }

  stat(path: FsPath) {
    return this.track('stat', () => this.inner.stat(path));
  }

  read(path: FsPath) {
    return this.track('read', () => this.inner.read(path));
  }

  write(path: FsPath, data: FileBody, options?: WriteOptions) {
    return this.track('write', () => (this.overrides.write ?? this.inner.write.bind(this.inner))(path, data, options));
  }

  mkdir(path: FsPath) {
    return this.track('mkdir', () => this.inner.mkdir(path));
  }

  remove(path: FsPath) {
    return this.track('remove', () => (this.overrides.remove ?? this.inner.remove.bind(this.inner))(path));
  }

  rename(from: FsPath, to: FsPath, options?: RenameOptions) {
    return this.track('rename', () => (this.overrides.rename ?? this.inner.rename.bind(this.inner))(from, to, options));
  }
}
