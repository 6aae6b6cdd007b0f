// The command table: every user action of the main window is one row, run by `exec`. Rows come only
// with the features they run; the rest of the table arrives with those features.

import { translateText } from '../ui/translate';
import type { App } from './app';
import * as inline from './inline_commands';

export type MenuName = 'Files' | 'Mark' | 'Commands' | 'Show' | 'Config' | 'Help' | '';

export interface CommandDef {
  id: string;
  title: string;
  menu: MenuName;
  keys: readonly string[];
  run: () => unknown;
}

type Row = [id: string, title: string, menu: MenuName, keys: readonly string[], run: () => unknown];

export function buildCommands(app: App): CommandDef[] {
  const panel = () => app.active;
  const sortRow = (id: string, title: string, key: 'name' | 'ext' | 'mtime' | 'size', combo: string): Row => [
    id, title, 'Show', [combo], () => panel().sortBy(key),
  ];
  const rows: Row[] = [
    ['refresh', 'Refresh', 'Commands', ['F2', 'Ctrl+R'], () => inline.refreshBoth(app)],
    ['open.default', 'Open with its program', 'Files', ['Shift+Enter'], () => inline.openDefault(app)],
    ['path.copy', 'Copy full path(s) as text', 'Files', ['Ctrl+Shift+C'], () => inline.copyPaths(app)],
    ['select.toggle', 'Toggle mark and move down', 'Mark', ['Insert'], () => inline.markAndMove(app, 1)],
    ['select.invert', 'Invert selection', 'Mark', ['Num*'], () => panel().invert()],
    ['select.all', 'Select all', 'Mark', ['Ctrl+A', 'Ctrl+Num+'], () => panel().selectAll()],
    ['select.files', 'Select all files only', 'Mark', ['Ctrl+Shift+A'], () => panel().selectAll(true)],
    ['select.none', 'Unselect all', 'Mark', ['Ctrl+Num-', 'Ctrl+Shift+Z'], () => panel().selectNone()],
    ['select.ext', 'Select files with same extension', 'Mark', ['Alt+Num+'], () => panel().selectSameExt(true)],
    ['cursor.selUp', 'Mark and move up', '', ['Shift+Up'], () => inline.markAndMove(app, -1)],
    ['cursor.selDown', 'Mark and move down', '', ['Shift+Down'], () => inline.markAndMove(app, 1)],
    ['nav.back', 'Back', 'Commands', ['Alt+Left'], () => panel().histMove(-1)],
    ['nav.forward', 'Forward', 'Commands', ['Alt+Right'], () => panel().histMove(1)],
    ['nav.up', 'Parent folder', 'Commands', ['Backspace'], () => inline.navUp(app)],
    ['nav.root', 'Root folder', 'Commands', ['Ctrl+\\', 'Ctrl+Backspace'], () => panel().root()],
    ['nav.open', 'Open / enter', '', ['Enter'], () => inline.navOpen(app)],
    ['drive.left', 'Drives for left panel', 'Commands', ['Alt+F1'], () => app.pickDrive(app.left)],
    ['drive.right', 'Drives for right panel', 'Commands', ['Alt+F2'], () => app.pickDrive(app.right)],
    ['panel.switch', 'Switch panel', 'Commands', ['Tab', 'Shift+Tab'], () => app.activate(app.other())],
    ['panel.left', 'Focus left panel', '', ['Left'], () => app.activate(app.left)],
    ['panel.right', 'Focus right panel', '', ['Right'], () => app.activate(app.right)],
    ['panel.swap', 'Swap panels', 'Commands', ['Ctrl+U'], () => inline.swapPanels(app)],
    ['panel.mirror', 'Show this folder in the other panel', 'Commands', ['Ctrl+Right', 'Ctrl+Left'], () => inline.mirror(app)],
    ['esc', 'Cancel search / clear marks', '', ['Esc'], () => inline.escape(app)],
    ['quick.toggle', 'Type-ahead search by name', 'Commands', ['Ctrl+S'], () => inline.toggleQuick(app)],
    ['sys.terminal', 'Open terminal here', 'Commands', ['Ctrl+Shift+T'], () => inline.openTerminal(app)],
    ['cursor.up', 'Cursor up', '', ['Up'], () => app.move(-1)],
    ['cursor.down', 'Cursor down', '', ['Down'], () => app.move(1)],
    ['cursor.pageUp', 'Page up', '', ['PageUp'], () => app.move(-panel().pageRows())],
    ['cursor.pageDown', 'Page down', '', ['PageDown'], () => app.move(panel().pageRows())],
    ['cursor.home', 'First entry', '', ['Home'], () => panel().setCursor(0)],
    ['cursor.end', 'Last entry', '', ['End'], () => panel().setCursor(panel().tab.entries.length - 1)],
    sortRow('sort.name', 'Sort by name', 'name', 'Ctrl+F3'),
    sortRow('sort.ext', 'Sort by extension', 'ext', 'Ctrl+F4'),
    sortRow('sort.date', 'Sort by date', 'mtime', 'Ctrl+F5'),
    sortRow('sort.size', 'Sort by size', 'size', 'Ctrl+F6'),
    ['view.hidden', 'Show / hide hidden files', 'Show', ['Ctrl+H'], () => inline.toggleHidden(app)],
    ['tab.new', 'New tab (duplicate)', 'Show', ['Ctrl+Up'], () => panel().newTab()],
    ['tab.close', 'Close tab', 'Show', ['Ctrl+Down'], () => panel().closeTab()],
    ['tab.next', 'Next tab', 'Show', ['Alt+PageDown'], () => panel().switchTab(1)],
    ['tab.prev', 'Previous tab', 'Show', ['Alt+PageUp'], () => panel().switchTab(-1)],
    ['fullscreen', 'Full screen (captures more shortcuts)', 'Show', ['Ctrl+Shift+F'], () => inline.toggleFullscreen()],
    ['lang', 'Language', 'Config', ['Ctrl+Shift+L'], () => inline.languagePicker(app)],
    ['settings.reset', 'Reset all settings', 'Config', [], () => inline.resetAll(app)],
    ['app.quit', 'Quit', 'Files', ['Alt+X'], () => inline.quit(app)],
    ['about', 'About Quorvastile', 'Help', [], () => app.infoBox()],
  ];
  return rows.map(([id, title, menu, keys, run]) => ({ id, title: translateText(title), menu, keys, run }));
}
