// Counts as the page shows them in its sentences: "1 file", "3 folders", "1 byte", "1 234 bytes", each
// text chosen by its own count.

import { groupDigits } from './format';
import { pluralText, translateText } from './translate';

export function fileAndFolderCounts(files: number, dirs: number): { files: string; dirs: string } {
  return {
    files: pluralText('{n} file', '{n} files', files),
    dirs: pluralText('{n} folder', '{n} folders', dirs),
  };
}

// With its digits grouped, which pluralText would put back to the bare number.
export function byteCount(bytes: number): string {
  return bytes === 1 ? translateText('{n} byte', { n: groupDigits(bytes) }) : translateText('{n} bytes', { n: groupDigits(bytes) });
}
