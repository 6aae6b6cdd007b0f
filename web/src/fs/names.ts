// Name helpers of the file operations: keep-both names, base names, wildcard patterns and path
// comparison.

import { translateText } from '../ui/translate';

const MAX_NUMBER = 99_999;
// ".tar" may join the last extension; an extension has 1 to 12 characters, no dots, no white space.
const DOUBLE_EXTENSION = /\.tar\.[^.\s]{1,12}$/i;
const EXTENSION = /\.[^.\s]{1,12}$/;
const TRAILING_NUMBER = / \(\d+\)$/;
// Everything a pattern treats specially except the two wildcards, which are turned into patterns.
const REGEX_SYNTAX = /[\\^$.+()[\]{}|/]/g;

// The longest matching ending that does not start the name; "" for folders and names without one.
function extensionOf(name: string, isDir: boolean): string {
  if (isDir) return '';
  for (const ending of [DOUBLE_EXTENSION, EXTENSION]) {
    const found = ending.exec(name);
    if (found && found.index > 0) return found[0];
  }
  return '';
}

// report.pdf, 2 → report (2).pdf; report (1).pdf, 2 → report (2).pdf; backup.tar.gz → backup (2).tar.gz.
export function numberedName(name: string, n: number, isDir = false): string {
  const ext = extensionOf(name, isDir);
  const base = name.slice(0, name.length - ext.length).replace(TRAILING_NUMBER, '');
  return `${base} (${n})${ext}`;
}

// The first numbered form of the name that does not exist yet.
export async function keepBothName(name: string, exists: (candidate: string) => Promise<boolean>, isDir = false): Promise<string> {
  for (let n = 1; n <= MAX_NUMBER; n++) {
    const candidate = numberedName(name, n, isDir);
    if (!(await exists(candidate))) return candidate;
  }
  throw new Error(translateText('No free name for "{name}"', { name }));
}

// Everything before the last dot, unless that dot starts the name.
export function baseName(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Whole names against wildcard patterns.
export interface NamePattern {
  test(name: string): boolean;
}

// ";", "," and white space, the same white space as the core's search takes.
const PATTERN_SEPARATORS = /[;,\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+/u;

// "*.txt; *.md" as patterns over whole names; every other character is literal.
export function wildcardRegex(text: string): NamePattern {
  return wildcardListRegex(text.split(PATTERN_SEPARATORS));
}

// Patterns already separated, so a pattern may hold blanks; none, or only empty ones, means "*". Letter
// case is ignored by full Unicode lower-casing of pattern and name, as the core's search does, so a name
// pattern finds the same names on every file system.
export function wildcardListRegex(patterns: readonly string[]): NamePattern {
  const parts = patterns.filter((part) => part !== '');
  const alternatives = (parts.length > 0 ? parts : ['*']).map((part) =>
    part.toLowerCase().replace(REGEX_SYNTAX, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.'),
  );
  const regex = new RegExp(`^(?:${alternatives.join('|')})$`, 'su');
  return { test: (name) => regex.test(name.toLowerCase()) };
}

export function pathKey(path: readonly string[]): string {
  return '/' + path.join('/');
}

export function samePath(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((name, i) => name === b[i]);
}

export function pathStartsWith(path: readonly string[], prefix: readonly string[]): boolean {
  return path.length >= prefix.length && prefix.every((name, i) => name === path[i]);
}
