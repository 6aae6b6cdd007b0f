// Rows that hand something to the operating system: a file to its program, a folder to a terminal,
// paths to the system clipboard.

import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

// Only a file on a real drive (not inside an archive) has a program to open it.
export const openDefault: CommandRow = {
  id: 'open.default', title: 'Open with its program', menu: 'Files', keys: ['Shift+Enter'],
  run: async (ctx) => {
    const panel = ctx.active;
    const row = panel.current();
    if (!row) return;
    const vfs = panel.loc.vfs;
    if (!vfs.open || panel.tab.frames.length > 1) throw new Error(translateText('Only files on a real drive can be opened with a program.'));
    await vfs.open([...panel.loc.path, row.name]);
  },
};

// The system's own paths where the drive has them, else the panel's display paths.
export const copyPaths: CommandRow = {
  id: 'path.copy', title: 'Copy full path(s) as text', menu: 'Files', keys: ['Ctrl+Shift+C'],
  run: async (ctx) => {
    const panel = ctx.active;
    const names = panel.targets();
    if (names.length === 0) return;
    const vfs = panel.loc.vfs;
    const single = panel.tab.frames.length === 1;
    const texts = await Promise.all(
      names.map((name) => (vfs.absPath && single ? vfs.absPath([...panel.loc.path, name]) : panel.pathOf(name))),
    );
    await navigator.clipboard.writeText(texts.join('\n'));
    ctx.toast(texts.length > 1 ? translateText('{n} paths copied.', { n: texts.length }) : translateText('Copied: {path}', { path: texts[0] }));
  },
};

export const openTerminal: CommandRow = {
  id: 'sys.terminal', title: 'Open terminal here', menu: 'Commands', keys: ['Ctrl+Shift+T'],
  run: async (ctx) => {
    const first = ctx.active.tab.frames[0];
    if (!first.vfs.terminal) throw new Error(translateText('A terminal can only be opened by the desktop app.'));
    await first.vfs.terminal(first.path);
  },
};
