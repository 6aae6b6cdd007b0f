// The check every new name of a file or folder passes before anything is written under it. No file
// system takes "/" or NUL in a name; a desktop drive takes everything else. Zip files and the
// browser's storage also refuse "\", which other programs (and the browser) read as a separator.

import { translateText } from '../ui/translate';

// What the check needs to know of the file system the name is for.
export interface NamePlace {
  readonly noBackslash?: true;
}

// null when the name can be used there, else the problem, translated.
export function validName(name: string, place: NamePlace): string | null {
  if (name === '' || name === '.' || name === '..' || name.includes('\0')) return translateText('Invalid name.');
  if (place.noBackslash) return /[/\\]/.test(name) ? translateText('Names cannot contain / or \\.') : null;
  return name.includes('/') ? translateText('Names cannot contain /.') : null;
}
