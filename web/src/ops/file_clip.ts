// The page's own clipboard of files: where they are, which, and whether a paste moves them. It lives
// in memory only and is empty after a reload.

import type { FolderLoc } from '../fs/vfs';

export interface Clip {
  loc: FolderLoc;
  names: string[];
  cut: boolean;
}

export class FileClip {
  current: Clip | null = null;
}
