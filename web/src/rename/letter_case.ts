// The case conversions of the multi-rename tool.

import type { CaseMode } from './settings';

// A letter right after the start, white space or one of _ - . ( [ { begins a word.
const WORD_START = /(^|[\s_\-.([{])(\p{L})/gu;

export function convertCase(text: string, mode: CaseMode): string {
  switch (mode) {
    case 'lower':
      return text.toLocaleLowerCase();
    case 'upper':
      return text.toLocaleUpperCase();
    case 'first': {
      const [first = '', ...rest] = Array.from(text);
      return first.toLocaleUpperCase() + rest.join('').toLocaleLowerCase();
    }
    case 'words':
      return text.toLocaleLowerCase().replace(WORD_START, (_, before: string, letter: string) => before + letter.toLocaleUpperCase());
    default:
      return text;
  }
}
