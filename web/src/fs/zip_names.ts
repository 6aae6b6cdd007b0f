// Which files open as folders, and how a zip entry's stored name becomes a path. Entry names come from
// outside: they are split into components and never joined into a path of the enclosing drive.

import { extOf } from '../ui/format';

// All but "dvx" open as zip files; ".dvx" archives open through the archive service.
export const archiveExts: readonly string[] = ['zip', 'jar', 'cbz', 'epub', 'apk', 'xpi', 'war', 'dvx'];

export function isArchiveName(name: string): boolean {
  return archiveExts.includes(extOf(name));
}

// The path of a stored entry name: split at "/", empty and "." components dropped. A name with a ".."
// component, or with nothing left, has no path (null). A backslash stays part of its component.
export function entryPath(storedName: string): string[] | null {
  const path = storedName.split('/').filter((c) => c !== '' && c !== '.');
  if (path.length === 0 || path.includes('..')) return null;
  return path;
}
