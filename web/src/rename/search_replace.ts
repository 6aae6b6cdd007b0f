// Search and replace over new names, in three modes: a regular expression with $1 groups, wildcards
// (* and ?) whose matches the replacement's own * and ? take over in order, and plain words, where
// "jpeg|tiff" replaced by "jpg|tif" maps each word to its own replacement.

import { lowerCase } from './locale_case';
import type { RenameSettings } from './settings';

type SearchSettings = Pick<RenameSettings, 'search' | 'replace' | 'caseSensitive' | 'once' | 'regex'>;

export type Replacer = (text: string) => string;

// Every character that a pattern treats specially, taken literally.
function literal(text: string): string {
  return text.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&');
}

function matchFlags(settings: SearchSettings): string {
  return (settings.caseSensitive ? '' : 'i') + (settings.once ? '' : 'g');
}

// Wildcards and plain words match whole characters; a typed expression keeps the common syntax, in which
// escapes such as \- and a lone { are plain characters.
function flagsOf(settings: SearchSettings): string {
  return 'u' + matchFlags(settings);
}

// The compile error of a regular-expression search, or null when it compiles (or is not one).
export function regexProblem(settings: SearchSettings): string | null {
  if (!settings.regex || settings.search === '') return null;
  try {
    new RegExp(settings.search);
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

function regexReplacer(settings: SearchSettings): Replacer {
  let pattern: RegExp;
  try {
    pattern = new RegExp(settings.search, matchFlags(settings));
  } catch {
    // while the expression does not compile, names stay as they are
    return (text) => text;
  }
  return (text) => text.replace(pattern, settings.replace);
}

function wildcardReplacer(settings: SearchSettings): Replacer {
  const { search, replace } = settings;
  const last = search.length - 1;
  let source = '';
  for (let i = 0; i < search.length; i++) {
    const c = search[i];
    if (c === '*') source += i === last ? '(.*)' : '(.*?)';
    else if (c === '?') source += '(.)';
    else source += literal(c);
  }
  const pattern = new RegExp(source, flagsOf(settings) + 's');
  return (text) =>
    text.replace(pattern, (...found: unknown[]) => {
      let group = 1;
      return replace.replace(/[*?]/g, () => {
        const taken = found[group++];
        return typeof taken === 'string' ? taken : '';
      });
    });
}

function plainReplacer(settings: SearchSettings): Replacer {
  const words = settings.search.split('|').filter((word) => word !== '');
  if (words.length === 0) return (text) => text;
  const replacements = settings.replace.split('|');
  const pattern = new RegExp(words.map(literal).join('|'), flagsOf(settings));
  const fold = (word: string) => (settings.caseSensitive ? word : lowerCase(word));
  if (replacements.length !== words.length) return (text) => text.replace(pattern, () => settings.replace);
  const byWord = new Map<string, string>();
  words.forEach((word, i) => {
    if (!byWord.has(fold(word))) byWord.set(fold(word), replacements[i]);
  });
  return (text) => text.replace(pattern, (match) => byWord.get(fold(match)) ?? settings.replace);
}

// Built once per plan: the pattern is compiled here, not for every name.
export function makeReplacer(settings: SearchSettings): Replacer {
  if (settings.search === '') return (text) => text;
  if (settings.regex) return regexReplacer(settings);
  if (/[*?]/.test(settings.search)) return wildcardReplacer(settings);
  return plainReplacer(settings);
}

export function searchReplace(text: string, settings: SearchSettings): string {
  return makeReplacer(settings)(text);
}
