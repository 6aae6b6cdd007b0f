// The command table as data: one row per id, titles the translation table knows, no default combo
// on two rows, known menus, and the rows in the order of the full table.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { normalizeCombo } from '../src/app/keys';
import { menuNames } from '../src/commands/menu_names';
import { commandTable } from '../src/commands/table';

const keys: string[] = JSON.parse(readFileSync(join(__dirname, '..', 'src', 'ui', 'lang', 'keys.json'), 'utf8'));

// Every row the table will hold, in its order; rows arrive with their features.
const FULL_ORDER = [
  'help', 'guide', 'refresh', 'view', 'edit', 'newfile', 'copy', 'copySame', 'move', 'rename', 'mkdir', 'delete', 'delete.perm',
  'open.default', 'pack', 'unpack', 'multirename', 'props', 'hash', 'upload', 'download', 'clip.copy', 'clip.cut', 'clip.paste',
  'path.copy', 'select.toggle', 'select.space', 'select.group', 'select.ungroup', 'select.invert', 'select.all', 'select.files',
  'select.none', 'select.ext', 'cursor.selUp', 'cursor.selDown', 'search', 'nav.goto', 'nav.hotlist', 'nav.history', 'nav.back',
  'nav.forward', 'nav.up', 'nav.root', 'nav.open', 'drive.left', 'drive.right', 'panel.switch', 'panel.left', 'panel.right',
  'panel.swap', 'panel.mirror', 'dir.sizes', 'esc', 'quick.toggle', 'cmd.history', 'cmd.insertName', 'cmd.paste', 'palette',
  'sys.terminal', 'menu', 'cursor.up', 'cursor.down', 'cursor.pageUp', 'cursor.pageDown', 'cursor.home', 'cursor.end',
  'sort.name', 'sort.ext', 'sort.date', 'sort.size', 'view.hidden', 'tab.new', 'tab.close', 'tab.next', 'tab.prev', 'fullscreen',
  'skin', 'lang', 'theme.toggle', 'zoom.in', 'zoom.out', 'zoom.reset', 'formats', 'skin.import', 'skin.export', 'keymap.edit',
  'settings.reset', 'app.quit', 'about', 'website',
];

describe('the command table', () => {
  const ids = commandTable.map((row) => row.id);

  it('holds each id once, in table order', () => {
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids.filter((id) => !FULL_ORDER.includes(id))).toEqual([]);
    expect(ids).toEqual(FULL_ORDER.filter((id) => ids.includes(id)));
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

// The whole table, once every feature has brought its rows: 91 rows in a browser, and the desktop
// program without the two browser-only rows. A build without a web-site address has no `website` row
// (the about box then has no site button either), and so one row less in the menu "Help".
const BROWSER_ONLY = ['upload', 'download'];
const SITE_ROW = 'website';
const FULL_COUNTS = { Files: 23, Mark: 9, Commands: 21, Show: 13, Config: 8, Help: 4, '': 13 };
const hasSiteRow = commandTable.some((row) => row.id === SITE_ROW);
const missing = FULL_ORDER.filter((id) => id !== SITE_ROW && !commandTable.some((row) => row.id === id));

describe('the complete table', () => {
  const count = (rows: readonly { menu: string }[]) => Object.fromEntries(Object.keys(FULL_COUNTS).map((m) => [m, rows.filter((r) => r.menu === m).length]));
  const siteless = hasSiteRow ? 0 : 1;

  // Skipped, with the reason in the output, until every feature has brought its rows.
  it('holds 91 rows in a browser and 89 on the desktop, with the menus of each', (ctx) => {
    if (missing.length > 0) {
      console.warn(`skipped until the command table is complete: ${missing.length} rows missing (${missing.join(', ')})`);
      ctx.skip();
    }
    const desktop = commandTable.filter((row) => !BROWSER_ONLY.includes(row.id));
    expect([commandTable.length, desktop.length]).toEqual([91 - siteless, 89 - siteless]);
    expect(count(commandTable)).toEqual({ ...FULL_COUNTS, Help: 4 - siteless });
    expect(count(desktop)).toEqual({ ...FULL_COUNTS, Files: 21, Help: 4 - siteless });
    expect(new Set(commandTable.map((row) => row.id)).size).toBe(commandTable.length);
  });
});
