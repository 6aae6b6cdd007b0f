// Walking folder trees for the file operations, and adding up a folder's bytes.

import type { FolderLoc, FsEntry, FsPath, Vfs } from '../fs/vfs';
import { nameOrder } from '../panels/name_order';
import { CancelError, errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';

export interface TreeItem {
  rel: string[]; // below the walked folder; the first component is the top-level name
  isDir: boolean;
  size: number; // 0 for folders
  mtime: number;
  link: boolean; // a symbolic link: never entered, whatever it leads to
  mode?: number; // permission bits, where the file system keeps them
}

function treeItem(rel: string[], entry: FsEntry): TreeItem {
  const item: TreeItem = { rel, isDir: entry.isDir, size: entry.isDir ? 0 : entry.size, mtime: entry.mtime, link: entry.link === true };
  if (entry.mode !== undefined) item.mode = entry.mode;
  return item;
}

// Sibling folders listed ahead of the walk, so that their round trips to the core overlap.
const LISTINGS_AHEAD = 8;

// The folder a walk starts from (the one the user chose), as its items are reached: each below it and never
// through a link that appeared there meanwhile, where the file system has links; elsewhere as it is. A folder
// a panel listed is reached only while it is still the one listed.
export function walkRoot(loc: FolderLoc): FolderLoc {
  return loc.vfs.below ? { vfs: loc.vfs.below(loc.path, loc.listed), path: [] } : loc;
}

// A failure of one item that ends the work (a folder that cannot be listed, a file of a pack that cannot be
// read), named by its path below the walk's root; a cancel stays a cancel.
export function itemFailure(item: TreeItem, error: unknown): unknown {
  return isCancel(error) ? error : new Error(`${item.rel.join('/')}: ${errorText(error)}`);
}

// Where links cannot be stored, a link to a folder is left out, never followed into what it leads to.
export function linkLeftOut(item: TreeItem): string {
  return translateText('"{name}" is a link to a folder and was not copied', { name: item.rel.join('/') });
}

function entered(item: TreeItem): boolean {
  return item.isDir && !item.link;
}

// The panels' name order; each name's sort key is made once.
function sortedByName(entries: FsEntry[]): FsEntry[] {
  const order = nameOrder();
  const keyed = entries.map((entry) => ({ entry, key: order.key(entry.name) }));
  keyed.sort((a, b) => order.compareKeyed(a.entry.name, a.key, b.entry.name, b.key));
  return keyed.map(({ entry }) => entry);
}

// Depth first, a folder before its contents, each folder listed once and sorted by name; a link to a folder
// is an item of its own and never entered, so a walk goes no deeper than the tree. Names that do not exist
// are left out without a word; a cancel throws. A listing's failure surfaces when the walk reaches its folder,
// which it names.
export async function walkTree(vfs: Vfs, base: FsPath, names: readonly string[], ctx: { cancelled(): boolean }): Promise<TreeItem[]> {
  const items: TreeItem[] = [];
  const list = (item: TreeItem) => {
    const listing = vfs.list([...base, ...item.rel]);
    listing.catch(() => {});
    return listing;
  };
  const visit = async (item: TreeItem, listing: Promise<FsEntry[]> | undefined) => {
    if (ctx.cancelled()) throw new CancelError();
    items.push(item);
    if (!entered(item)) return;
    const listed = await (listing ?? list(item)).catch((error: unknown) => {
      throw itemFailure(item, error);
    });
    const children = sortedByName(listed).map((entry) => treeItem([...item.rel, entry.name], entry));
    const listings = new Map<TreeItem, Promise<FsEntry[]>>();
    let ahead = 0;
    for (const [index, child] of children.entries()) {
      for (; ahead < children.length && ahead <= index + LISTINGS_AHEAD; ahead++) {
        if (entered(children[ahead]!)) listings.set(children[ahead]!, list(children[ahead]!));
      }
      await visit(child, listings.get(child));
      listings.delete(child);
    }
  };
  for (const name of names) {
    const entry = await vfs.stat([...base, name]);
    if (entry) await visit(treeItem([name], entry), undefined);
  }
  return items;
}

// The core counts desktop folders itself; elsewhere the tree is listed here. A cancel stops adding
// and answers what was counted so far.
export async function folderBytes(vfs: Vfs, path: FsPath, cancelled: () => boolean = () => false): Promise<number> {
  if (vfs.du) return (await vfs.du(path, cancelled)).size;
  let total = 0;
  for (const entry of await vfs.list(path)) {
    if (cancelled()) break;
    total += entry.isDir ? await folderBytes(vfs, [...path, entry.name], cancelled) : entry.size;
  }
  return total;
}
