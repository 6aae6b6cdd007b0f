// Reading a command line: the command word and its words, options, drive letters, path components; and
// writing a name into a line so that /bin/sh takes it as that one word.

import type { NamePlace } from '../fs/valid_name';
import { literalWord, readLine, type ShellWord } from './shell_words';

export interface ParsedCommand {
  cmd: string; // lower case
  // the words after the command word
  words: ShellWord[];
  // the line is /bin/sh's to run whole
  shellOnly: boolean;
}

export interface DriveSplit {
  letter?: string; // upper case
  rest: string;
}

const SHELL_SAFE = /^[A-Za-z0-9._+,@%=:/-]+$/;
const CD_WITHOUT_BLANK = /^(cd|chdir)([/\\.].*)$/is;

export function splitDrive(text: string): DriveSplit {
  const found = /^([A-Za-z]):/.exec(text);
  return found ? { letter: found[1].toUpperCase(), rest: text.slice(2) } : { rest: text };
}

// "\\" separates folders only where no name may hold it; on a desktop drive it is part of a name.
function separators(place: NamePlace): RegExp {
  return place.noBackslash ? /[/\\]+/ : /\/+/;
}

export function splitPath(text: string, place: NamePlace): string[] {
  return text.split(separators(place)).filter((part) => part !== '');
}

export function isRooted(text: string, place: NamePlace): boolean {
  return text.startsWith('/') || (place.noBackslash === true && text.startsWith('\\'));
}

export interface OptionSplit<T> {
  options: string[];
  operands: T[];
}

// The options come first, as /bin/sh's programs take them: every word that starts with "-", up to a "--",
// which ends them.
export function splitOptions<T extends { text: string }>(words: readonly T[]): OptionSplit<T> {
  let at = 0;
  while (at < words.length && words[at].text.startsWith('-') && words[at].text !== '--') at++;
  const operands = words.slice(words[at]?.text === '--' ? at + 1 : at);
  return { options: words.slice(0, at).map((word) => word.text), operands };
}

// Whether every option is one of `letters` (alone or run together, as in -rf) or of `words` (--force).
export function knownOptions(options: readonly string[], letters: string, words: readonly string[] = []): boolean {
  return options.every((option) =>
    option.startsWith('--') ? words.includes(option.slice(2)) : option.length > 1 && [...option.slice(1)].every((c) => letters.includes(c)),
  );
}

// The command word and its words as /bin/sh reads them; "cd.." and "cd/" need no blank after the word.
export function parseCommand(line: string): ParsedCommand {
  const { words, shellOnly } = readLine(line.trim());
  const [first, ...rest] = words;
  if (!first) return { cmd: '', words: [], shellOnly };
  const joined = CD_WITHOUT_BLANK.exec(first.text);
  if (joined) return { cmd: 'cd', words: [literalWord(joined[2]), ...rest], shellOnly };
  return { cmd: first.text.toLowerCase(), words: rest, shellOnly };
}

// Inside single quotes /bin/sh expands nothing; a quote itself is written '\''.
export function quoteForShell(name: string): string {
  if (SHELL_SAFE.test(name)) return name;
  return `'${name.replace(/'/g, `'\\''`)}'`;
}

// A name of the panel's folder as one word of a line: one starting with "-" would be taken as an option
// by the program it is given to, one starting with a letter and a colon as a drive by the built-ins.
export function nameForShell(name: string): string {
  return quoteForShell(name.startsWith('-') || splitDrive(name).letter !== undefined ? `./${name}` : name);
}
