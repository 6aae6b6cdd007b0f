// The marks of a panel tab: a set of names that keeps running counts of the marked files, folders and
// file bytes as names come and go, so the status line never walks a whole folder on a cursor move.

import type { Row } from './rows';

export class MarkSet extends Set<string> {
  files = 0;
  dirs = 0;
  fileBytes = 0;

  // `rowOf` finds a listed row by name; a name not listed counts nothing.
  constructor(private readonly rowOf: (name: string) => Row | undefined) {
    super();
  }

  override add(name: string): this {
    if (!this.has(name)) {
      super.add(name);
      this.count(name, 1);
    }
    return this;
  }

  override delete(name: string): boolean {
    if (!super.delete(name)) return false;
    this.count(name, -1);
    return true;
  }

  override clear(): void {
    super.clear();
    this.files = this.dirs = this.fileBytes = 0;
  }

  // After a new listing: the same names may now be other rows.
  recount(): void {
    this.files = this.dirs = this.fileBytes = 0;
    for (const name of this) this.count(name, 1);
  }

  private count(name: string, sign: 1 | -1): void {
    const row = this.rowOf(name);
    if (!row || row.up) return;
    if (row.isDir) this.dirs += sign;
    else {
      this.files += sign;
      this.fileBytes += sign * row.size;
    }
  }
}
