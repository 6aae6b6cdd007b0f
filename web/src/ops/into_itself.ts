// A copy whose target lies inside an archive opened as a folder that is one of the items copied, or
// lies inside one of them: the archive would be written into itself, and a move would then delete it.

import type { FolderLoc } from '../fs/vfs';
import { translateText } from '../ui/translate';
import { pathStartsWith } from '../fs/names';

export function intoOwnArchive(from: FolderLoc, names: readonly string[], to: FolderLoc): string | null {
  for (let held = to.vfs.container; held; held = held.vfs.container) {
    if (held.vfs !== from.vfs) continue;
    for (const name of names) {
      const item = [...from.path, name];
      if (!pathStartsWith(held.path, item)) continue;
      if (held.path.length === item.length) return translateText('Cannot copy archive "{name}" into itself.', { name });
      return translateText('Cannot copy folder "{name}" into itself.', { name });
    }
  }
  return null;
}
