// Keys in Chromium against the loopback server's test host, sent by CDP with each keyboard layout's own
// key and code: Ctrl and Alt shortcuts in the editor and the panels on five layouts; a question that opens
// while letters are being typed takes none of them, nor a key pressed before it was painted; the key map editor
// refuses what it cannot honour and takes what a keyboard sends, and the function-key bar and the F1 help show
// what a key really does.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { CDPSession, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { LAYOUTS, type LayoutKey, type ShortcutLetter } from '../test/support/layouts';
import { panelKeys } from './panel_keys';
import { appStarted, openHarness, tempHome, type Harness } from './support';

const ALT = 1;
const CTRL = 2;
const PASSWORD = 'kosmoskos';
const LAYOUT_NAMES = Object.keys(LAYOUTS);

let home: string;
let opened: Harness | undefined;
let page: Page;
let cdp: CDPSession;
let keys: ReturnType<typeof panelKeys>;

beforeAll(async () => {
  home = tempHome();
  for (const name of LAYOUT_NAMES) {
    mkdirSync(join(home, `rows-${name}`));
    for (const file of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(home, `rows-${name}`, file), file);
    writeFileSync(join(home, `note-${name}.txt`), 'kept\n');
  }
  for (const folder of ['tree', 'archives', 'out/tree']) mkdirSync(join(home, folder), { recursive: true });
  writeFileSync(join(home, 'tree', 'a.txt'), 'from the archive\n');
  writeFileSync(join(home, 'tree', 'b.txt'), 'from the archive\n');
  writeFileSync(join(home, 'out', 'tree', 'a.txt'), 'mine\n');
  writeFileSync(join(home, 'shown.txt'), 'shown\n');
  for (const folder of ['asked/from', 'asked/to']) mkdirSync(join(home, folder), { recursive: true });
  for (const name of ['copied.txt', 'moved.txt']) writeFileSync(join(home, 'asked', 'from', name), name);
  opened = await openHarness({ home });
  ({ page } = opened);
  keys = panelKeys(page);
  await appStarted(page);
  cdp = await page.context().newCDPSession(page);
  const at = (...names: string[]) => ({ drive: 'C', path: join(home, ...names).split('/').filter(Boolean) });
  await page.evaluate(([args]) => window.qvHarness.bridge!.invoke('dvx_create', args), [
    { ...at('archives', 'locked.dvx'), sources: [at('tree')], level: 3, password: PASSWORD },
  ] as const);
});

afterAll(async () => {
  await opened?.close();
});

// A case that failed half-way leaves no window over the panels for the next one.
afterEach(async () => {
  for (let i = 0; i < 4 && (await page.$('.overlay')); i++) {
    await page.keyboard.press((await page.textContent('.overlay:last-child .dlg-title').catch(() => '')) === 'Unsaved changes' ? 'd' : 'Escape');
    await page.waitForTimeout(100);
  }
});

// A key pressed with modifiers, as the layout delivers it.
async function chord(modifiers: number, { key, code, virtual }: LayoutKey): Promise<void> {
  for (const type of ['rawKeyDown', 'keyUp'] as const) {
    await cdp.send('Input.dispatchKeyEvent', { type, modifiers, key, code, windowsVirtualKeyCode: virtual, nativeVirtualKeyCode: virtual });
  }
}

const F5: LayoutKey = { key: 'F5', code: 'F5', virtual: 116 };
const lines = () => page.$$eval('.editor .ed-line', (rows) => rows.map((row) => row.textContent));

describe.each(LAYOUT_NAMES)('on a %s keyboard', (name) => {
  const ctrl = (letter: ShortcutLetter) => chord(CTRL, LAYOUTS[name][letter]);

  it('the editor: Ctrl+Z undoes, Ctrl+Y redoes, Ctrl+A selects all and Ctrl+S saves', async () => {
    await keys.upTo('left', home);
    await keys.cursorTo('left', `note-${name}.txt`);
    await page.keyboard.press('F4');
    await page.waitForSelector('.editor .ed-line');
    await page.keyboard.type('ab');
    await expect.poll(lines).toEqual(['abkept', '']);
    await ctrl('Z');
    expect(await lines()).toEqual(['kept', '']);
    await ctrl('Y');
    expect(await lines()).toEqual(['abkept', '']);
    await ctrl('A');
    await page.keyboard.type('N');
    expect(await lines()).toEqual(['N']);
    await ctrl('S');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    expect(readFileSync(join(home, `note-${name}.txt`), 'utf8')).toBe('N');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.editor', { state: 'detached' });
  });

  it('the panels: Ctrl+A marks every row, Ctrl+S types ahead, Ctrl+R re-lists, Ctrl+M renames, Alt+F5 packs', async () => {
    await keys.place('left', home, [`rows-${name}`]);
    await ctrl('A');
    await expect.poll(() => page.$$eval('.panel.left .row.sel .nm', (rows) => rows.map((row) => row.textContent))).toEqual(['a.txt', 'b.txt', 'c.txt']);
    await ctrl('S');
    await page.waitForSelector('.cmdline.quick');
    await ctrl('S');
    await page.waitForSelector('.cmdline.quick', { state: 'detached' });
    writeFileSync(join(home, `rows-${name}`, 'd.txt'), 'd');
    await ctrl('R');
    await expect.poll(() => keys.names('left')).toContain('d.txt');
    await ctrl('M');
    await page.waitForSelector('.overlay .mr-dlg');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    await chord(ALT, F5);
    await keys.dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
  });
});

// Keys the user typed on, which the page delivers late (it was busy meanwhile): each carries the moment it
// was pressed, in seconds since 1970. `text` only for characters.
async function typedAt(presses: readonly { key: string; at: number }[]): Promise<void> {
  for (const { key, at } of presses) {
    const named = key.length > 1;
    const code = named ? key : `Key${key.toUpperCase()}`;
    const virtual = named ? 13 : key.toUpperCase().charCodeAt(0);
    const common = { key, code, windowsVirtualKeyCode: virtual, nativeVirtualKeyCode: virtual, timestamp: at };
    await cdp.send('Input.dispatchKeyEvent', { type: named ? 'rawKeyDown' : 'keyDown', ...(named ? {} : { text: key }), ...common });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }
}

// Seconds since 1970 once `seconds` more have passed: pressed before it, a key came before anything shown now.
async function momentsLater(seconds: number): Promise<number> {
  const seen = Date.now() / 1000;
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000 + 10));
  return seen;
}

const lastTitle = () => page.textContent('.overlay:last-child .dlg-title');

describe('a question that opens while letters are being typed', () => {
  it('takes none of them: Alt+F9 of a .dvx asks the password, then about a file that exists, each answered only by keys pressed once shown', async () => {
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['archives']);
    await keys.cursorTo('left', 'locked.dvx');
    await keys.clearToast();
    await page.keyboard.press('Alt+F9');
    await keys.dialogTitled('Unpack (Alt+F9)');
    // Enter on the form, then the password typed at once: its question comes after them
    const formShown = await momentsLater(0.06);
    await typedAt([{ key: 'Enter', at: formShown + 0.01 }, ...[...PASSWORD].map((key, i) => ({ key, at: formShown + 0.02 + i * 0.004 }))]);
    await keys.dialogTitled('Password');
    expect([await page.inputValue('.overlay:last-child input'), await page.textContent('.cmd-text')]).toEqual(['', '']);
    // the password typed once its question shows; then O, pressed before the question about the file that exists
    await page.keyboard.type(PASSWORD);
    const passwordGiven = Date.now() / 1000;
    await page.keyboard.press('Enter');
    await keys.dialogTitled('Existing files');
    await typedAt([{ key: 'o', at: passwordGiven }]);
    expect(await lastTitle()).toBe('Existing files');
    await page.keyboard.press('s');
    await keys.toastIs('Unpacked: 1 item, 1 skipped.');
    expect(['a.txt', 'b.txt'].map((name) => readFileSync(join(home, 'out', 'tree', name), 'utf8'))).toEqual(['mine\n', 'from the archive\n']);
  });
});

describe('a question the page has not painted yet', () => {
  // The page is kept busy for 200 ms from the moment a question enters it, as a loaded machine keeps it, so the
  // question is painted only after that. The moment it entered goes to `qvAskedAt`, in milliseconds since 1970.
  function busyWhenAsked(): Promise<void> {
    return page.evaluate(() => {
      const watch = new MutationObserver(() => {
        if (!document.querySelector('.overlay')) return;
        watch.disconnect();
        (window as unknown as { qvAskedAt: number }).qvAskedAt = performance.timeOrigin + performance.now();
        for (const end = performance.now() + 200; performance.now() < end; );
      });
      watch.observe(document.body, { childList: true });
    });
  }

  it.each([
    ['F5', 'Copy (F5)', 'copied.txt', 'Copy: 1 item.'],
    ['F6', 'Move (F6)', 'moved.txt', 'Move: 1 item.'],
  ])('%s, then Enter pressed before its question was painted, neither copies nor moves; Enter once it shows does', async (key, title, name, report) => {
    await keys.place('right', home, ['asked', 'to']);
    await keys.place('left', home, ['asked', 'from']);
    await keys.cursorTo('left', name);
    await keys.clearToast();
    await busyWhenAsked();
    await page.keyboard.press(key);
    await keys.dialogTitled(title);
    const askedAt = (await page.evaluate(() => (window as unknown as { qvAskedAt: number }).qvAskedAt)) / 1000;
    // pressed while the page was busy, before the question was painted; let go only now
    const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...enter, timestamp: askedAt + 0.1 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...enter });
    const asking = await page.evaluate(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent ?? null);
    expect([asking, existsSync(join(home, 'asked', 'to', name))]).toEqual([title, false]);
    await page.keyboard.press('Enter');
    await keys.toastIs(report);
    expect(readFileSync(join(home, 'asked', 'to', name), 'utf8')).toBe(name);
  });
});

describe('the key map editor', () => {
  async function openEditor(): Promise<Record<string, string[]>> {
    await page.keyboard.press('Control+Shift+P');
    await page.waitForSelector('.overlay .pick-in');
    await page.keyboard.type('Edit keyboard shortcuts');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.keymap-ta');
    return JSON.parse(await page.inputValue('.keymap-ta'));
  }

  // The whole text replaced as a user pastes it, then Save.
  async function save(map: Record<string, string[]>): Promise<void> {
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(JSON.stringify(map, null, 2));
    await page.click('.dlg-btns .btn.primary');
  }

  const fnKey = (key: string) =>
    page.$$eval('.fnbar .fn', (buttons, k) => buttons.filter((b) => b.querySelector('b')?.textContent === k).map((b) => b.querySelector('span')?.textContent), key);

  async function helpKeys(titles: string[]): Promise<(string | undefined)[]> {
    await page.keyboard.press('F1');
    await keys.dialogTitled('Quorvastile help');
    const found = await page.$$eval('.help tr', (rows: HTMLTableRowElement[], t) => t.map((title) => rows.find((r) => r.cells[1]?.textContent === title)?.cells[0]?.textContent), titles);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    return found;
  }

  it('refuses a key that is not a key, and two edited commands on one key, naming them', async () => {
    await keys.upTo('left', home);
    const map = await openEditor();
    await save({ ...map, copy: ['F5', 'Ctrl+Bogus'] });
    expect(await page.textContent('.form-error')).toBe('Could not save shortcuts: "Ctrl+Bogus" of "Copy to other panel" is not a key.');
    await save({ ...map, view: ['F3', 'F7'], edit: ['F4', 'F7'] });
    expect(await page.textContent('.form-error')).toBe('Could not save shortcuts: F7 is given to both "View file / folder size" and "Edit file".');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(await page.evaluate(() => localStorage.getItem('tolbrenix.keymap'))).toBeNull();
  });

  it('refuses Ctrl+é, which no key gives, and takes Ctrl+ß, which the ß key of a German keyboard then runs', async () => {
    await keys.place('left', home, ['rows-German']);
    const map = await openEditor();
    await save({ ...map, refresh: ['F2', 'Ctrl+é'] });
    expect(await page.textContent('.form-error')).toBe('Could not save shortcuts: "Ctrl+é" of "Refresh" is not a key.');
    await keys.clearToast();
    await save({ ...map, refresh: ['F2', 'Ctrl+ß'] });
    await keys.toastIs('Shortcuts saved.');
    writeFileSync(join(home, 'rows-German', 'e.txt'), 'e');
    await chord(CTRL, { key: 'ß', code: 'Minus', virtual: 219 });
    await expect.poll(() => keys.names('left')).toContain('e.txt');
    await openEditor();
    await page.click('.dlg-btns .btn.danger');
  });

  it('moves a key given to another command and says so; the bar, F1 and the key itself agree', async () => {
    await keys.upTo('left', home);
    const map = await openEditor();
    await keys.clearToast();
    await save({ ...map, view: ['F3', 'F7'] });
    await keys.toastIs('Shortcuts saved. F7 now runs "View file / folder size" instead of "New folder".');
    expect(await fnKey('F7')).toEqual(['View']);
    expect(await helpKeys(['View file / folder size', 'New folder'])).toEqual(['F3  /  F7', '-']);
    await keys.cursorTo('left', 'shown.txt');
    await page.keyboard.press('F7');
    await page.waitForSelector('.overlay.viewer');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay.viewer', { state: 'detached' });
    await openEditor();
    await page.click('.dlg-btns .btn.danger');
    expect(await fnKey('F7')).toEqual(['New folder']);
  });
});
