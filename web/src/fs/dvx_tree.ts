// The folder tree of an archive, built from the core's index. The index lists entries in archive
// order and may name a folder only inside the names of the entries below it: such a folder is implied,
// with size 0 and time 0, until a record of its own gives its values.

import type { FsEntry, FsPath } from './vfs';

export interface ArchiveIndexEntry {
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
}

export interface ArchiveIndex {
  entries: ArchiveIndexEntry[];
  encrypted: boolean;
  method: string;
}

export interface DvxNode {
  entry: FsEntry;
  // null for a file; names in the order they first occur in the index
  kids: Map<string, DvxNode> | null;
}

function folderNode(name: string): DvxNode {
  return { entry: { name, isDir: true, size: 0, mtime: 0 }, kids: new Map() };
}

function fileNode(name: string): DvxNode {
  return { entry: { name, isDir: false, size: 0, mtime: 0 }, kids: null };
}

// The components an entry is shown under, as extraction writes it: empty and "." components are skipped, so a
// leading "/" stays inside the archive, and a name with a ".." component or a NUL is left out (null), as
// extraction refuses it; else a copy out of the archive could write beside its target.
function shownParts(name: string): string[] | null {
  const parts = name.split('/').filter((part) => part !== '' && part !== '.');
  return parts.some((part) => part === '..' || part.includes('\0')) ? null : parts;
}

// An entry below a file's own path cannot be placed and is left out; every other entry is shown.
function place(root: DvxNode, entry: ArchiveIndexEntry): void {
  const parts = shownParts(entry.name);
  if (!parts) return;
  let node = root;
  for (let i = 0; i < parts.length; i++) {
    const name = parts[i];
    const last = i === parts.length - 1;
    if (!node.kids) return;
    let next = node.kids.get(name);
    if (!next) {
      next = !last || entry.isDir ? folderNode(name) : fileNode(name);
      node.kids.set(name, next);
    }
    if (last) {
      next.entry = { name, isDir: entry.isDir, size: entry.size, mtime: entry.mtime };
      if (entry.isDir && !next.kids) next.kids = new Map();
    }
    node = next;
  }
}

export function buildTree(entries: readonly ArchiveIndexEntry[]): DvxNode {
  const root = folderNode('');
  for (const entry of entries) place(root, entry);
  return root;
}

// null when a component is missing or a file stands before the end of the path.
export function findNode(root: DvxNode, path: FsPath): DvxNode | null {
  let node = root;
  for (const name of path) {
    const next = node.kids?.get(name);
    if (!next) return null;
    node = next;
  }
  return node;
}

// The stored names of the items and of everything below them, each folder before its contents.
export function pickNames(root: DvxNode, folder: FsPath, items: readonly string[]): string[] {
  const names: string[] = [];
  const visit = (node: DvxNode, name: string) => {
    names.push(name);
    for (const [childName, child] of node.kids ?? []) visit(child, `${name}/${childName}`);
  };
  for (const item of items) {
    const node = findNode(root, [...folder, item]);
    if (node) visit(node, [...folder, item].join('/'));
  }
  return names;
}
