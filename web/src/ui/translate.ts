// Every user-visible text is written in English where it is used; that text is the key of the
// translation tables. Placeholders such as {name} are filled after translation.

import { currentLanguage, findLanguage } from './languages';
import { translationTables } from './lang/tables';

export type TextParams = Readonly<Record<string, unknown>>;

const PLACEHOLDER = /\{(\w+)\}/g;

function lookUp(key: string): string {
  const language = currentLanguage();
  if (language === 'en') return key;
  const text = translationTables[language]?.[key];
  return text ? text : key;
}

// Values that are the page's own words (counts with their nouns, reasons, verbs) take the direction of
// their first letter; every other value (names, paths, keys, figures) reads left to right.
const WORD_VALUES = new Set(['files', 'dirs', 'verb', 'err', 'error', 'reason', 'detail', 'newer', 'first', 'second', 'other', 'time']);
const FIRST_STRONG_ISOLATE = '\u2068';
const LEFT_TO_RIGHT_ISOLATE = '\u2066';
const POP_DIRECTIONAL_ISOLATE = '\u2069';

// In right-to-left text each value is an isolate: its figures, Latin letters and marks keep their
// order and never merge with the words around it ("(8.27 MB)", "/home/ann").
function shownValue(word: string, value: string): string {
  if (!findLanguage().rtl || value === '') return value;
  const start = WORD_VALUES.has(word) ? FIRST_STRONG_ISOLATE : LEFT_TO_RIGHT_ISOLATE;
  return start + value + POP_DIRECTIONAL_ISOLATE;
}

// One pass over the text, so a value that itself looks like a placeholder is left as it is.
function fill(text: string, params: TextParams): string {
  return text.replace(PLACEHOLDER, (whole, word: string) =>
    Object.hasOwn(params, word) ? shownValue(word, String(params[word])) : whole,
  );
}

// A file name, extension or name pattern written into the text itself (".json", "*.jpg", "readme.txt"):
// between right-to-left words its leading dot would move to its far end (".json" read "json."), so it is
// an isolate that reads left to right, as a filled-in name is.
const FILE_WORD = /(?<![\p{L}\p{N}])[\p{Script=Latin}\p{N}_*?-]*(?:\.[\p{Script=Latin}\p{N}_*?-]+)+/gu;

function isolateFileWords(text: string): string {
  return text.replace(FILE_WORD, (word) => LEFT_TO_RIGHT_ISOLATE + word + POP_DIRECTIONAL_ISOLATE);
}

export function translateText(key: string, params?: TextParams): string {
  const looked = lookUp(key);
  const text = findLanguage().rtl ? isolateFileWords(looked) : looked;
  return params ? fill(text, params) : text;
}

export function pluralText(singular: string, plural: string, n: number, params?: TextParams): string {
  return translateText(n === 1 ? singular : plural, { ...params, n });
}
