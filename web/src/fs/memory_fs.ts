// A folder tree in the page's memory: the browser sandbox's fallback and the scratch target of
// downloads. Writes keep the very Blob given, without copying; bytes are kept as a Blob of their own.

import { coreFailure } from '../shell/core_failure';
import { bodyBlob, bodyTime, type FileBody } from './file_body';
import { TargetExistsError, type FsEntry, type FsPath, type RemoveOptions, type RenameOptions, type Vfs, type WriteOptions } from './vfs';

interface FolderNode {
  isDir: true;
  mtime: number;
  children: Map<string, Node>;
}

interface FileNode {
  isDir: false;
  mtime: number;
  data: Blob;
}

type Node = FolderNode | FileNode;

function newFolder(mtime: number): FolderNode {
  return { isDir: true, mtime, children: new Map() };
}

function entryOf(name: string, node: Node): FsEntry {
  return { name, isDir: node.isDir, size: node.isDir ? 0 : node.data.size, mtime: node.mtime };
}

export class MemoryFs implements Vfs {
  private readonly root = newFolder(0);

  constructor(
    readonly id = 'mem',
    readonly label = 'Memory',
  ) {}

  private find(path: FsPath): Node | undefined {
    let node: Node | undefined = this.root;
    for (const name of path) {
      if (!node?.isDir) return undefined;
      node = node.children.get(name);
    }
    return node;
  }

  private folderAt(path: FsPath): FolderNode | undefined {
    const node = this.find(path);
    return node?.isDir ? node : undefined;
  }

  // Creates every missing level; a file in the way is an error.
  private makeFolders(path: FsPath): FolderNode {
    let folder = this.root;
    for (const name of path) {
      const child = folder.children.get(name);
      if (child && !child.isDir) throw coreFailure('itemIsFile', { name });
      if (child) {
        folder = child;
      } else {
        const created = newFolder(Date.now());
        folder.children.set(name, created);
        folder = created;
      }
    }
    return folder;
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    const folder = this.folderAt(path);
    if (!folder) throw new Error('Folder not found');
    return [...folder.children].map(([name, node]) => entryOf(name, node));
  }

  async stat(path: FsPath): Promise<FsEntry | null> {
    const node = this.find(path);
    if (!node) return null;
    return entryOf(path.length ? path[path.length - 1] : '', node);
  }

  async read(path: FsPath): Promise<File> {
    const node = this.find(path);
    if (!node || node.isDir || path.length === 0) throw new Error('File not found');
    return new File([node.data], path[path.length - 1], { lastModified: node.mtime });
  }

  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const name = path[path.length - 1];
    const parent = this.makeFolders(path.slice(0, -1));
    const existing = parent.children.get(name);
    if (existing && options.noReplace) throw new TargetExistsError(entryOf(name, existing));
    if (existing?.isDir) throw coreFailure('itemIsFolder', { name });
    parent.children.set(name, { isDir: false, mtime: bodyTime(data, options.mtime), data: bodyBlob(data) });
  }

  async mkdir(path: FsPath): Promise<void> {
    this.makeFolders(path);
  }

  async remove(path: FsPath, options: RemoveOptions = {}): Promise<void> {
    if (path.length === 0) return;
    if (options.emptyFolder) {
      const node = this.find(path);
      if (!node?.isDir) throw coreFailure('notFound');
      if (node.children.size > 0) throw coreFailure('notEmpty');
    }
    this.folderAt(path.slice(0, -1))?.children.delete(path[path.length - 1]);
  }

  async rename(from: FsPath, to: FsPath, options: RenameOptions = {}): Promise<boolean> {
    if (from.length === 0 || to.length === 0) return false;
    const source = this.folderAt(from.slice(0, -1));
    const node = source?.children.get(from[from.length - 1]);
    if (!source || !node) return false;
    const target = this.makeFolders(to.slice(0, -1));
    if (options.noReplace && target.children.has(to[to.length - 1])) return false;
    source.children.delete(from[from.length - 1]);
    target.children.set(to[to.length - 1], node);
    return true;
  }
}
