// The command table against the rows the program offers: each row in table order with its English title,
// its menu and its default keys; the browser-only rows; titles the translation table knows; no default combo
// on two rows.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { normalizeCombo } from '../src/menus/keys';
import { siteUrl } from '../src/help/site';
import { menuNames } from '../src/menus/menu_names';
import { commandTable } from '../src/commands/table';

const keys: string[] = JSON.parse(readFileSync(join(__dirname, '..', 'src', 'ui', 'lang', 'keys.json'), 'utf8'));

type Row = readonly [id: string, title: string, menu: string, keys: readonly string[]];

// Every row, in table order ('' is no menu).
const ROWS: readonly Row[] = [
  ['help', 'Help and shortcuts', 'Help', ['F1']],
  ['guide', 'User guide', 'Help', ['Shift+F1']],
  ['refresh', 'Refresh', 'Commands', ['F2', 'Ctrl+R']],
  ['view', 'View file / folder size', 'Files', ['F3']],
  ['edit', 'Edit file', 'Files', ['F4']],
  ['newfile', 'New text file', 'Files', ['Shift+F4']],
  ['copy', 'Copy to other panel', 'Files', ['F5']],
  ['copySame', 'Copy in same folder (rename)', 'Files', ['Shift+F5']],
  ['move', 'Move to other panel', 'Files', ['F6']],
  ['rename', 'Rename', 'Files', ['Shift+F6']],
  ['mkdir', 'New folder', 'Files', ['F7']],
  ['delete', 'Delete (to recycle bin)', 'Files', ['F8', 'Delete']],
  ['delete.perm', 'Delete permanently', 'Files', ['Shift+F8', 'Shift+Delete']],
  ['open.default', 'Open with its program', 'Files', ['Shift+Enter']],
  ['pack', 'Pack (zip, .dvx)', 'Files', ['Alt+F5']],
  ['unpack', 'Unpack (zip, .dvx)', 'Files', ['Alt+F9']],
  ['multirename', 'Multi-rename tool', 'Files', ['Ctrl+M']],
  ['props', 'Properties / total size', 'Files', ['Alt+Enter']],
  ['hash', 'Checksums (SHA-256, SHA-1)', 'Files', ['Ctrl+Shift+K']],
  ['upload', 'Upload from your computer', 'Files', ['Ctrl+Shift+U']],
  ['download', 'Download to your computer', 'Files', ['Ctrl+Shift+E']],
  ['clip.copy', 'Copy to clipboard', 'Files', ['Ctrl+C']],
  ['clip.cut', 'Cut to clipboard', 'Files', ['Ctrl+X']],
  ['clip.paste', 'Paste here', 'Files', ['Ctrl+V']],
  ['path.copy', 'Copy full path(s) as text', 'Files', ['Ctrl+Shift+C']],
  ['select.toggle', 'Toggle mark and move down', 'Mark', ['Insert']],
  ['select.space', 'Mark (folders: also compute size)', 'Mark', ['Space']],
  ['select.group', 'Select group (wildcards)', 'Mark', ['Num+']],
  ['select.ungroup', 'Unselect group', 'Mark', ['Num-']],
  ['select.invert', 'Invert selection', 'Mark', ['Num*']],
  ['select.all', 'Select all', 'Mark', ['Ctrl+A', 'Ctrl+Num+']],
  ['select.files', 'Select all files only', 'Mark', ['Ctrl+Shift+A']],
  ['select.none', 'Unselect all', 'Mark', ['Ctrl+Num-', 'Ctrl+Shift+Z']],
  ['select.ext', 'Select files with same extension', 'Mark', ['Alt+Num+']],
  ['cursor.selUp', 'Mark and move up', '', ['Shift+Up']],
  ['cursor.selDown', 'Mark and move down', '', ['Shift+Down']],
  ['search', 'Search files', 'Commands', ['Alt+F7']],
  ['nav.goto', 'Go to path', 'Commands', ['Ctrl+G']],
  ['nav.hotlist', 'Directory hotlist', 'Commands', ['Ctrl+D']],
  ['nav.history', 'Folder history', 'Commands', ['Alt+Down']],
  ['nav.back', 'Back', 'Commands', ['Alt+Left']],
  ['nav.forward', 'Forward', 'Commands', ['Alt+Right']],
  ['nav.up', 'Parent folder', 'Commands', ['Backspace']],
  ['nav.root', 'Root folder', 'Commands', ['Ctrl+\\', 'Ctrl+Backspace']],
  ['nav.open', 'Open / enter', '', ['Enter']],
  ['drive.left', 'Drives for left panel', 'Commands', ['Alt+F1']],
  ['drive.right', 'Drives for right panel', 'Commands', ['Alt+F2']],
  ['panel.switch', 'Switch panel', 'Commands', ['Tab', 'Shift+Tab']],
  ['panel.left', 'Focus left panel', '', ['Left']],
  ['panel.right', 'Focus right panel', '', ['Right']],
  ['panel.swap', 'Swap panels', 'Commands', ['Ctrl+U']],
  ['panel.mirror', 'Show this folder in the other panel', 'Commands', ['Ctrl+Right', 'Ctrl+Left']],
  ['dir.sizes', 'Compute all folder sizes', 'Commands', ['Alt+Shift+Enter']],
  ['esc', 'Cancel search / clear marks', '', ['Esc']],
  ['quick.toggle', 'Type-ahead search by name', 'Commands', ['Ctrl+S']],
  ['cmd.history', 'Command line history', 'Commands', ['Ctrl+E']],
  ['cmd.insertName', 'Insert file name into command line', 'Commands', ['Ctrl+Enter']],
  ['cmd.paste', 'Paste text into command line', 'Commands', ['Shift+Insert']],
  ['palette', 'Command palette', 'Commands', ['Ctrl+Shift+P', 'Alt+P']],
  ['sys.terminal', 'Open terminal here', 'Commands', ['Ctrl+Shift+T']],
  ['menu', 'Open menu', '', ['F9']],
  ['cursor.up', 'Cursor up', '', ['Up']],
  ['cursor.down', 'Cursor down', '', ['Down']],
  ['cursor.pageUp', 'Page up', '', ['PageUp']],
  ['cursor.pageDown', 'Page down', '', ['PageDown']],
  ['cursor.home', 'First entry', '', ['Home']],
  ['cursor.end', 'Last entry', '', ['End']],
  ['sort.name', 'Sort by name', 'Show', ['Ctrl+F3']],
  ['sort.ext', 'Sort by extension', 'Show', ['Ctrl+F4']],
  ['sort.date', 'Sort by date', 'Show', ['Ctrl+F5']],
  ['sort.size', 'Sort by size', 'Show', ['Ctrl+F6']],
  ['view.hidden', 'Show / hide hidden files', 'Show', ['Ctrl+H']],
  ['tab.new', 'New tab (duplicate)', 'Show', ['Ctrl+Up']],
  ['tab.close', 'Close tab', 'Show', ['Ctrl+Down']],
  ['tab.next', 'Next tab', 'Show', ['Alt+PageDown']],
  ['tab.prev', 'Previous tab', 'Show', ['Alt+PageUp']],
  ['fullscreen', 'Full screen (captures more shortcuts)', 'Show', ['Ctrl+Shift+F']],
  ['skin', 'Choose skin', 'Config', ['F10', 'Alt+S']],
  ['lang', 'Language', 'Config', ['Ctrl+Shift+L']],
  ['theme.toggle', 'Bright / dark colours', 'Config', ['Ctrl+Shift+B']],
  ['zoom.in', 'Zoom in', 'Show', ['Ctrl+=', 'Ctrl++', 'Ctrl+Shift++', 'Ctrl+Shift+=']],
  ['zoom.out', 'Zoom out', 'Show', ['Ctrl+-', 'Ctrl+Shift+_']],
  ['zoom.reset', 'Reset zoom (100%)', 'Show', ['Ctrl+0']],
  ['formats', 'Supported archive formats', 'Config', []],
  ['skin.import', 'Import skin (.json)', 'Config', []],
  ['skin.export', 'Export current skin', 'Config', []],
  ['keymap.edit', 'Edit keyboard shortcuts', 'Config', []],
  ['settings.reset', 'Reset all settings', 'Config', []],
  ['app.quit', 'Quit', 'Files', ['Alt+X']],
  ['about', 'About Quorvastile', 'Help', []],
  ['website', 'Visit the web site', 'Help', []],
];

// Rows only the browser shows; `website` comes only with a build that has a web-site address.
const BROWSER_ONLY = ['upload', 'download'];
const SITE_ROW = 'website';

describe('the command table', () => {
  it('holds every row in table order, each with its title, menu and default keys', () => {
    const expected = ROWS.filter(([id]) => id !== SITE_ROW || siteUrl !== '');
    expect(commandTable.map((row) => [row.id, row.title, row.menu, row.keys])).toEqual(expected);
  });

  it('leaves out of the desktop program exactly the browser-only rows', () => {
    expect(commandTable.filter((row) => row.browserOnly).map((row) => row.id)).toEqual(BROWSER_ONLY);
  });

  it('gives every row a translatable title and a known menu', () => {
    expect(commandTable.filter((row) => !keys.includes(row.title)).map((row) => row.title)).toEqual([]);
    expect(commandTable.filter((row) => row.menu !== '' && !menuNames.includes(row.menu)).map((row) => row.id)).toEqual([]);
  });

  it('never gives one default combo to two rows, and writes each combo as it is matched', () => {
    const owners = new Map<string, string[]>();
    for (const row of commandTable) {
      for (const combo of row.keys) {
        expect(normalizeCombo(combo), row.id).toBe(combo);
        owners.set(combo, [...(owners.get(combo) ?? []), row.id]);
      }
    }
    expect([...owners].filter(([, rows]) => rows.length > 1)).toEqual([]);
  });
});
