// The command line's help box ("help", "?"): one line per command, its columns kept by a
// preformatted block.

import { messageBox } from '../ui/boxes';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

const HELP_LINES = [
  'Typing in a panel fills the command line; Enter runs it, Esc clears it.',
  'D:  E:  ...      switch drive (Alt+F1 lists them)',
  'cd <path>        change folder: cd D:/Projects, cd /Documents, cd .., cd/ , cd /d E:/x',
  'md <name>        create folder (nested: a/b/c)        touch <file>   create empty file',
  'rd <name>        remove folder      del/rm <pattern>   delete files (wildcards * ?)',
  'ren <old> <new>  rename',
  'copy/cp, move/mv <source|pattern> <folder or new name>',
  'type <file>      view      edit <file>      dir / ls   refresh',
  'term             open a terminal in this folder (also Ctrl+Shift+T)',
  'anything else    is run as a program in this folder: xdg-open readme.txt, xdg-open ., ls -l > list.txt',
  'Ctrl+E history, Ctrl+Enter inserts the file name under the cursor, Ctrl+S type-ahead search.',
] as const;

export function helpLines(): string[] {
  return HELP_LINES.map((line) => translateText(line));
}

export async function showCommandHelp(): Promise<void> {
  await messageBox(translateText('Command line'), createEl('pre', { cls: 'props', text: helpLines().join('\n') }));
}
