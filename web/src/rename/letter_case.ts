// The case conversions of the multi-rename tool.

import { lowerCase, upperCase } from './locale_case';
import type { CaseMode } from './settings';

// A letter right after the start, white space or one of _ - . ( [ { begins a word.
const WORD_START = /(^|[\s_\-.([{])(\p{L})/gu;

export function convertCase(text: string, mode: CaseMode): string {
  switch (mode) {
    case 'lower':
      return lowerCase(text);
    case 'upper':
      return upperCase(text);
    case 'first': {
      const [first = '', ...rest] = Array.from(text);
      return upperCase(first) + lowerCase(rest.join(''));
    }
    case 'words':
      return lowerCase(text).replace(WORD_START, (_, before: string, letter: string) => before + upperCase(letter));
    default:
      return text;
  }
}
