// The form in which the core answers fs_list: one column per member of FsEntry rather than one object
// per entry, a third of the text for a big folder and quick to read (src/fsops/listing.h).

import type { FsEntry } from './vfs';

export interface ListingColumns {
  names: string[];
  dirs: number[]; // indices of the folders
  sizes: number[];
  mtimes: number[];
  hidden: number[]; // indices of the hidden entries
  links: number[]; // indices of the symbolic links
  modes: number[]; // permission bits
  folder?: string; // the identity of the folder listed
}

function marks(count: number, indices: readonly number[]): Uint8Array {
  const marked = new Uint8Array(count);
  for (const index of indices) marked[index] = 1;
  return marked;
}

export function entriesOf(columns: ListingColumns): FsEntry[] {
  const count = columns.names.length;
  const isDir = marks(count, columns.dirs);
  const hidden = marks(count, columns.hidden);
  const link = marks(count, columns.links);
  const entries = new Array<FsEntry>(count);
  for (let i = 0; i < count; i++) {
    entries[i] = { name: columns.names[i], isDir: isDir[i] === 1, size: columns.sizes[i], mtime: columns.mtimes[i], hidden: hidden[i] === 1, link: link[i] === 1, mode: columns.modes[i] };
  }
  return entries;
}
