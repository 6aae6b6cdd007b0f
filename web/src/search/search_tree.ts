// The search walk on any file system: the core's own search on desktop drives, else a walk in the
// page, depth first in listing order, each folder entered as soon as it is met.

import type { FsPath, Vfs } from '../fs/vfs';
import { SEARCH_CONTENT_LIMIT } from '../shell/core_limits';


export interface SearchWalk {
  cancelled(): boolean;
  // `hits`: the hits so far, when the file system searching itself counts them.
  onDir(path: string[], hits?: number): void;
  onHit(path: string[], isDir: boolean): void;
}

// The needle as typed, in any case: a pattern with the `i` and `u` flags folds case letter by letter, as Unicode's
// simple case folding does, which is how the core's search, grep and ripgrep match (σ, ς and Σ are one letter;
// ß is not ss). Lower-casing would not do: a capital sigma at the end of a word lower-cases to ς.
function caseFolded(needle: string): RegExp {
  return new RegExp(needle.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&'), 'iu');
}

async function fileContains(vfs: Vfs, path: FsPath, needle: RegExp): Promise<boolean> {
  try {
    return needle.test(await (await vfs.read(path)).text());
  } catch {
    return false;
  }
}

// Unlistable folders and unreadable files are passed over; the walk has no cap of its own.
async function walk(vfs: Vfs, start: FsPath, nameTest: (name: string) => boolean, needle: RegExp | null, options: SearchWalk): Promise<void> {
  const folder = async (path: string[]): Promise<boolean> => {
    if (options.cancelled()) return false;
    options.onDir(path);
    const listing = await vfs.list(path).catch(() => null);
    for (const entry of listing ?? []) {
      if (options.cancelled()) return false;
      const entryPath = [...path, entry.name];
      if (nameTest(entry.name)) {
        if (needle === null) options.onHit(entryPath, entry.isDir);
        else if (!entry.isDir && entry.size < SEARCH_CONTENT_LIMIT && (await fileContains(vfs, entryPath, needle))) options.onHit(entryPath, false);
      }
      if (entry.isDir && !(await folder(entryPath))) return false;
    }
    return true;
  };
  await folder([...start]);
}

// `pattern` is the name pattern as typed; with it the core searches (its own rules and its cap on
// hits), and its progress messages name the folders it enters.
export async function searchTree(
  vfs: Vfs,
  start: FsPath,
  nameTest: (name: string) => boolean,
  needle: string | null,
  options: SearchWalk,
  pattern?: string,
): Promise<void> {
  if (vfs.search && pattern !== undefined) {
    const hits = await vfs.search(start, pattern, needle ?? '', { cancelled: options.cancelled, onDir: (dir, hits) => options.onDir(dir, hits) });
    for (const hit of hits) options.onHit(hit.path, hit.isDir);
    return;
  }
  await walk(vfs, start, nameTest, needle === null ? null : caseFolded(needle), options);
}
