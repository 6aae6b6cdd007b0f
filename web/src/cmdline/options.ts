// The options the built-in commands take: only those that ask for what a command does anyway (md makes the
// parents, cp takes folders whole, every command that could replace a file asks first), and rm's -r, which
// lets it delete folders.

import { knownOptions } from './tokens';
import { usageError } from './usage';

const OPTIONS: Readonly<Record<string, readonly [string, readonly string[]]>> = {
  md: ['p', ['parents']],
  mkdir: ['p', ['parents']],
  rm: ['rRf', ['recursive', 'force']],
  del: ['f', ['force']],
  erase: ['f', ['force']],
  copy: ['rR', ['recursive']],
  cp: ['rR', ['recursive']],
  move: ['f', ['force']],
  mv: ['f', ['force']],
};

// A word that starts with "-" is an option, never a name ("./-x" names -x); one the command does not take
// is a usage error.
export function checkOptions(word: string, options: readonly string[], usage: string): void {
  const [letters, words] = OPTIONS[word] ?? ['', []];
  if (!knownOptions(options, letters, words)) throw usageError(usage);
}

// Whether one of the options is one of the letters, alone or run together (-rf), or the long word.
export function givesOption(options: readonly string[], letters: string, long: string): boolean {
  return options.some((option) => (option.startsWith('--') ? option === `--${long}` : [...option.slice(1)].some((c) => letters.includes(c))));
}
