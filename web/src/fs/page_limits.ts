// What the page holds of one file in its memory: a zip opened as a folder, an entry unpacked from it,
// a zip being built, an entry read out of a .dvx archive. Beyond it the work is refused with a text of
// its own instead of the browser failing with one of its own while it grows the tab without bound. The
// core keeps to the same limit in one read of a .dvx entry.

import { HELD_FILE_BYTES } from '../shell/core_limits';
import { groupDigits } from '../ui/format';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';

export const pageFileLimit = HELD_FILE_BYTES;

export function checkHeld(name: string, size: number): void {
  if (size > pageFileLimit) {
    throw new Error(translateText('"{name}" is too large for the page to hold ({size} bytes, at most {limit}).', { name: shownText(name), size: groupDigits(size), limit: groupDigits(pageFileLimit) }));
  }
}
