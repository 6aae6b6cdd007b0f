// Reading a command line: arguments, options, drive letters, path components, the command word; and
// writing a name into a line so that /bin/sh takes it as that one word.

import type { NamePlace } from '../fs/valid_name';

export interface ParsedCommand {
  cmd: string; // lower case
  arg: string; // the rest of the line, trimmed
  args: string[];
}

export interface DriveSplit {
  letter?: string; // upper case
  rest: string;
}

// A double-quoted run (possibly empty), a word made only of single-quoted runs and \' (the form
// `quoteForShell` writes), or a run of non-white-space characters, in which quotes are ordinary.
const ARGUMENT = /"([^"]*)"|((?:'[^']*'|\\')+)(?=\s|$)|(\S+)/g;
const SHELL_WORD = /^(?:'[^']*'|\\')+$/;
const SHELL_SAFE = /^[A-Za-z0-9._+,@%=:/-]+$/;
const CD_WITHOUT_BLANK = /^(cd|chdir)([/\\.].*)$/is;

// 'it'\''s' -> it's
function shellWordText(word: string): string {
  return word.replace(/'([^']*)'|\\'/g, (_, quoted: string | undefined) => quoted ?? "'");
}

export function splitArgs(text: string): string[] {
  return [...text.matchAll(ARGUMENT)].map(([whole, quoted, shellWord]) =>
    quoted !== undefined ? quoted : shellWord !== undefined ? shellWordText(shellWord) : whole,
  );
}

// One name given as the whole rest of a line: a single-quoted shell word loses its quoting; otherwise
// one double quote at the start and one at the end go.
export function unquoteWhole(text: string): string {
  if (SHELL_WORD.test(text)) return shellWordText(text);
  return text.replace(/^"/, '').replace(/"$/, '');
}

// A path given as the whole rest of a line: a single-quoted shell word loses its quoting; otherwise
// one pair of double quotes goes when it encloses the whole text.
export function unquotePair(text: string): string {
  if (SHELL_WORD.test(text)) return shellWordText(text);
  return /^".*"$/s.test(text) ? text.slice(1, -1) : text;
}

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

export function hasSeparator(text: string, place: NamePlace): boolean {
  return separators(place).test(text);
}

export function isRooted(text: string, place: NamePlace): boolean {
  return text.startsWith('/') || (place.noBackslash === true && text.startsWith('\\'));
}

// A name of the panel's folder written "./name", as a name that starts with "-" must be.
export function localName(text: string): string {
  return text.startsWith('./') ? text.slice(2) : text;
}

export interface OptionSplit {
  options: string[];
  operands: string[];
}

// The options come first, as /bin/sh's programs take them: every argument that starts with "-", up to
// a "--", which ends them.
export function splitOptions(args: readonly string[]): OptionSplit {
  let at = 0;
  while (at < args.length && args[at].startsWith('-') && args[at] !== '--') at++;
  const operands = args.slice(args[at] === '--' ? at + 1 : at);
  return { options: args.slice(0, at), operands };
}

// The same for a command whose operand is the whole rest of the line, blanks included.
export function splitLeadingOptions(text: string): { options: string[]; rest: string } {
  const options: string[] = [];
  let rest = text.trim();
  for (;;) {
    const found = /^(-\S*)(?:\s+|$)/.exec(rest);
    if (!found) break;
    rest = rest.slice(found[0].length);
    if (found[1] === '--') break;
    options.push(found[1]);
  }
  return { options, rest };
}

// Whether every option is one of `letters` (alone or run together, as in -rf) or of `words` (--force).
export function knownOptions(options: readonly string[], letters: string, words: readonly string[] = []): boolean {
  return options.every((option) =>
    option.startsWith('--') ? words.includes(option.slice(2)) : option.length > 1 && [...option.slice(1)].every((c) => letters.includes(c)),
  );
}

// Whether /bin/sh reads the line as more than a command and its words: a list, a pipe, a redirection or a
// job (; & | < >), an expansion ($ and backquotes, also between double quotes). Quotes are understood as the
// shell's; wildcards are not counted, since the built-in words match them against the panel as the shell would.
export function holdsShellSyntax(line: string): boolean {
  let quote: string | null = null;
  for (const c of line) {
    if (quote === "'") {
      if (c === "'") quote = null;
    } else if (c === '$' || c === '`') {
      return true;
    } else if (quote === '"') {
      if (c === '"') quote = null;
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (';&|<>'.includes(c)) {
      return true;
    }
  }
  return false;
}

// "cd.." and "cd\" need no blank after the word.
export function parseCommand(line: string): ParsedCommand {
  const text = line.trim();
  const joined = CD_WITHOUT_BLANK.exec(text);
  if (joined) {
    const arg = joined[2].trim();
    return { cmd: 'cd', arg, args: splitArgs(arg) };
  }
  const word = /^\S*/.exec(text)![0];
  const arg = text.slice(word.length).trim();
  return { cmd: word.toLowerCase(), arg, args: splitArgs(arg) };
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
