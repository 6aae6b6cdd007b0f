// The editor in Chromium against the loopback server's test host: F4, one line added at the end, Ctrl+S,
// and the bytes on disk: every byte the user did not change is the file's own, and a save through a link
// writes the link's target. Keys typed while the editor reads its file all apply once it shows the text.
import { appendFileSync, lstatSync, mkdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const ADDED = 'added é';
const utf8 = (text: string) => Buffer.from(text, 'utf8');
const latin1 = (text: string) => Buffer.from(text, 'latin1');

interface EditCase {
  name: string; // in the home folder
  file: string; // where the bytes lie: the name itself, or a link's target
  link?: string; // what the link at `name` holds
  before: Buffer;
  question?: string; // asked before the editor opens; its default button opens it
  after: Buffer; // the bytes on disk once the line is added and saved
}

const CASES: EditCase[] = [
  { name: 'latin1.txt', file: 'latin1.txt', before: latin1('caf\xe9 cr\xe8me\n'), question: 'Not UTF-8 text', after: latin1(`caf\xe9 cr\xe8me\n${ADDED}\n`) },
  { name: 'crlf.txt', file: 'crlf.txt', before: utf8('one\r\ntwo\r\n'), after: utf8(`one\r\ntwo\r\n${ADDED}\r\n`) },
  { name: 'bom.txt', file: 'bom.txt', before: utf8('\ufeffone\n'), after: utf8(`\ufeffone\n${ADDED}\n`) },
  { name: 'bashrc', file: 'dotfiles/bashrc', link: 'dotfiles/bashrc', before: utf8('alias ll=ls\n'), after: utf8(`alias ll=ls\n${ADDED}\n`) },
  { name: 'plain.txt', file: 'plain.txt', before: utf8('one\ntwo\n'), after: utf8(`one\ntwo\n${ADDED}\n`) },
];

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
let listings = 0;
const BINARY = Buffer.from([0x00, 0x01, 0xff, 0x0d, 0x0a, 0x80, 0x0d, 0x41, 0x09, 0x1b, 0x0d]);
// A log of 5.7 MB (beyond the large-file question's 4 MiB): 100,000 lines of varied length.
const BIG_LINES = Array.from({ length: 100_000 }, (_, i) => `${String(i + 1).padStart(6, '0')} worker-${i % 16} served ${'/segment'.repeat(i % 7)} in ${i % 97} ms`);
const BIG = BIG_LINES.join('\n') + '\n';
const ARABIC = 'مرحبا بالعالم';
const FAMILY_LINE = 'a\u{1f468}\u200d\u{1f469}\u200d\u{1f467}b';
const ACCENT_LINE = 'e\u0301x';
// A JSON text of a megabyte on one line.
const ONE_LINE = JSON.stringify(Array.from({ length: 20_500 }, (_, i) => ({ id: i, name: `item-${i}`, tags: ['a', 'b'] })));

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'dotfiles'));
  for (const c of CASES) {
    writeFileSync(join(home, c.file), c.before);
    if (c.link) symlinkSync(c.link, join(home, c.name));
  }
  writeFileSync(join(home, 'zz.bin'), BINARY);
  writeFileSync(join(home, 'big.log'), BIG);
  writeFileSync(join(home, 'keys.txt'), 'alpha beta\ngamma\n');
  writeFileSync(join(home, 'shared.txt'), 'first line\n');
  writeFileSync(join(home, 'wide.tsv'), `${'h'.repeat(165)}\n${Array.from({ length: 70 }, (_, i) => i % 10).join('\t')}\n`);
  writeFileSync(join(home, 'wide.txt'), `${'a'.repeat(176)}\n${'\u4e2d'.repeat(150)}\n`);
  writeFileSync(join(home, 'rtl.txt'), `${ARABIC}\n${FAMILY_LINE}\n${ACCENT_LINE}\n`);
  writeFileSync(join(home, 'one-line.json'), ONE_LINE);
  writeFileSync(join(home, 'layout.txt'), 'kept\n');
  writeFileSync(join(home, 'leave.txt'), 'kept\n');
  writeFileSync(join(home, 'ahead.txt'), 'one\ntwo\n');
  ({ server, browser, page } = await openApp(home, pageErrors));
  page.on('response', (response) => {
    if (response.url().endsWith('/fs_list')) listings++;
  });
});

// A case that failed half-way leaves no window over the panels for the next one, and nothing saved.
afterEach(async () => {
  for (let i = 0; i < 4 && (await page.$('.overlay')); i++) {
    await page.keyboard.press((await page.$('.dialog')) && (await page.textContent('.dlg-title')) === 'Unsaved changes' ? 'd' : 'Escape');
  }
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// A save re-lists both panels when the editor closes; the cursor moves only once both listings are shown.
async function closeAfterSave(): Promise<void> {
  const before = listings;
  await page.keyboard.press('Escape');
  await page.waitForSelector('.overlay', { state: 'detached' });
  await expect.poll(() => listings).toBe(before + 2);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
}

async function cursorTo(name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 30 && (await page.textContent('.panel.left .row.cur .nm')) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await page.textContent('.panel.left .row.cur .nm')).toBe(name);
}

describe('the editor keeps every byte the user did not change', () => {
  it.each(CASES)('$name', async (c) => {
    await cursorTo(c.name);
    await page.keyboard.press('F4');
    if (c.question) {
      await page.waitForFunction((title) => document.querySelector('.dlg-title')?.textContent === title, c.question);
      await page.keyboard.press('Enter');
    }
    await page.waitForSelector('.ed-ta');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(ADDED);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, c.file))).toEqual(c.after);
    if (c.link) {
      expect(lstatSync(join(home, c.name)).isSymbolicLink()).toBe(true);
      expect(readlinkSync(join(home, c.name))).toBe(c.link);
    }
    expect(pageErrors).toEqual([]);
  });
});

describe('a binary file edited anyway', () => {
  it('is saved back with every byte it had: NUL, controls, lone CR and bytes that are not UTF-8', async () => {
    await cursorTo('zz.bin');
    await page.keyboard.press('F4');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Binary file');
    await page.click('.dlg-btns .btn:not(.primary)');
    await page.waitForSelector('.ed-ta');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, 'zz.bin'))).toEqual(BINARY);
  });
});

describe('a text of several megabytes', () => {
  const place = () => page.textContent('.v-bar .v-info:last-child');
  const drawn = () => page.$$eval('.ed-line', (rows) => rows.map((row) => row.textContent));

  it('opens with only the lines in sight drawn, follows the caret, takes keys and the mouse, undoes, and saves every line', async () => {
    await cursorTo('big.log');
    await page.keyboard.press('F4');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Large file');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.ed-line');
    expect((await drawn()).length).toBeLessThan(200);
    expect((await drawn()).slice(0, 2)).toEqual(BIG_LINES.slice(0, 2));
    // the third line gets a word at its end
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    await page.keyboard.type(' edited');
    expect([await page.textContent('.v-title'), await place()]).toEqual(['* big.log', `Ln 3, Col ${BIG_LINES[2].length + 8}`]);
    // a click at the start of the second line, Shift+End and a letter replace it; Ctrl+Z puts it back
    const second = (await page.$$('.ed-line'))[1];
    const box = (await second.boundingBox())!;
    await page.mouse.click(box.x + 1, box.y + box.height / 2);
    expect(await place()).toBe('Ln 2, Col 1');
    await page.keyboard.press('Shift+End');
    await page.keyboard.type('X');
    expect((await drawn())[1]).toBe('X');
    await page.keyboard.press('Control+z');
    expect((await drawn())[1]).toBe(BIG_LINES[1]);
    // the end of the text is drawn once the caret gets there; a line typed there ends the file
    await page.keyboard.press('Control+End');
    expect(await place()).toBe(`Ln ${BIG_LINES.length + 1}, Col 1`);
    expect(await drawn()).toContain(BIG_LINES[BIG_LINES.length - 1]);
    await page.keyboard.type(ADDED);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    const edited = BIG_LINES.map((line, i) => (i === 2 ? `${line} edited` : line));
    // compared as text: a byte-wise comparison of megabytes takes the test runner a minute
    expect(readFileSync(join(home, 'big.log'), 'utf8')).toBe(`${edited.join('\n')}\n${ADDED}\n`);
    expect(pageErrors).toEqual([]);
  });
});

describe('editing keys', () => {
  it('copy, cut and paste through the clipboard, undo and redo over caret moves, a double click selects a word', async () => {
    await cursorTo('keys.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-line');
    for (const key of ['Control+ArrowRight', 'Shift+Control+ArrowLeft', 'Control+c', 'Control+End', 'Control+v']) await page.keyboard.press(key);
    for (const key of ['Control+Home', 'Shift+ArrowDown', 'Control+x', 'Control+End', 'Control+v']) await page.keyboard.press(key);
    expect(await page.$$eval('.ed-line', (rows) => rows.map((row) => row.textContent))).toEqual(['gamma', 'alphaalpha beta', '']);
    for (const key of ['Control+z', 'Control+z', 'Control+y']) await page.keyboard.press(key);
    const first = (await (await page.$('.ed-line'))!.boundingBox())!;
    await page.mouse.dblclick(first.x + 10, first.y + first.height / 2);
    await page.keyboard.type('G');
    expect(await page.textContent('.v-bar .v-info:last-child')).toBe('Ln 1, Col 2');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, 'keys.txt'), 'utf8')).toBe('G\nalpha');
  });
});

const place = () => page.textContent('.v-bar .v-info:last-child');
const saved = () => page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');

async function openEditorOn(name: string): Promise<void> {
  await cursorTo(name);
  await page.keyboard.press('F4');
  await page.waitForSelector('.ed-line');
}

// Where the caret is drawn, and whether that is inside the editor's visible area.
async function caret(): Promise<{ x: number; inView: boolean }> {
  return page.$eval('.ed-ta', (box) => {
    const mark = box.querySelector('.ed-caret')!.getBoundingClientRect();
    const area = box.getBoundingClientRect();
    const inView =
      mark.left >= area.left + box.clientLeft &&
      mark.right <= area.left + box.clientLeft + box.clientWidth &&
      mark.top >= area.top + box.clientTop &&
      mark.bottom <= area.top + box.clientTop + box.clientHeight;
    return { x: mark.left, inView };
  });
}

describe('keys typed while the file is read', () => {
  it('all apply in order once the text shows: F4, Ctrl+End, a word and Ctrl+S typed at once put the word at the end', async () => {
    await cursorTo('ahead.txt');
    // a slow disk: the file's bytes come half a second late
    await page.route('**/fs_read', (route) => void setTimeout(() => void route.continue(), 500));
    try {
      for (const key of ['F4', 'Control+End', ...'three', 'Control+s']) await page.keyboard.press(key);
      expect(await page.$('.ed-line')).toBeNull();
      await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved', null, { timeout: 10_000 });
    } finally {
      await page.unroute('**/fs_read');
    }
    await closeAfterSave();
    expect(readFileSync(join(home, 'ahead.txt'), 'utf8')).toBe('one\ntwo\nthree');
  });
});

describe('a file changed on disk while it is edited', () => {
  it('is not written over unasked: Back to editing writes nothing, Overwrite writes the text; a later save asks no more', async () => {
    await openEditorOn('shared.txt');
    await page.keyboard.type('mine ');
    appendFileSync(join(home, 'shared.txt'), 'written by another program\n');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Changed on disk');
    expect(await page.textContent('.dlg-body')).toBe('"shared.txt" was changed on disk after it was opened here. Overwrite it with the text in the editor?');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.dialog', { state: 'detached' });
    expect([readFileSync(join(home, 'shared.txt'), 'utf8'), await page.textContent('.v-title')]).toEqual(['first line\nwritten by another program\n', '* shared.txt']);
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Changed on disk');
    await page.keyboard.press('o');
    await saved();
    expect(readFileSync(join(home, 'shared.txt'), 'utf8')).toBe('mine first line\n');
    await page.keyboard.type('again ');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent === 'shared.txt');
    expect(await page.$('.dialog')).toBeNull();
    await closeAfterSave();
    expect(readFileSync(join(home, 'shared.txt'), 'utf8')).toBe('mine again first line\n');
  });
});

describe('clicks beside the text', () => {
  it('on the title bar or the dimmed margin leave the keys with the editor', async () => {
    await openEditorOn('keys.txt');
    await page.click('.v-title');
    await page.keyboard.type('T');
    await page.mouse.click(5, 5);
    await page.keyboard.press('Control+s');
    await saved();
    await page.click('.v-help');
    await closeAfterSave();
    expect(readFileSync(join(home, 'keys.txt'), 'utf8')).toBe('TG\nalpha');
  });
});

describe('keys on another keyboard layout', () => {
  // As Chromium reports keys of a Russian layout: the typed letter, and the place of the key on a US keyboard.
  async function pressCyrillic(key: string, code: string): Promise<void> {
    const cdp = await page.context().newCDPSession(page);
    const virtual = code.charCodeAt(3);
    for (const type of ['rawKeyDown', 'keyUp'] as const) {
      await cdp.send('Input.dispatchKeyEvent', { type, modifiers: 2, key, code, windowsVirtualKeyCode: virtual, nativeVirtualKeyCode: virtual });
    }
    await cdp.detach();
  }

  it('Ctrl+Z undoes and Ctrl+S saves with a Cyrillic layout', async () => {
    await openEditorOn('layout.txt');
    await page.keyboard.type('ab ');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('X');
    await pressCyrillic('я', 'KeyZ');
    expect((await page.$$eval('.ed-line', (rows) => rows.map((row) => row.textContent)))[0]).toBe('ab kept');
    await pressCyrillic('ы', 'KeyS');
    await saved();
    await closeAfterSave();
    expect(readFileSync(join(home, 'layout.txt'), 'utf8')).toBe('ab kept\n');
  });
});

describe('lines wider than the longest', () => {
  it.each([
    ['70 numbers between tabs under a longer header', 'wide.tsv', Array.from({ length: 70 }, (_, i) => i % 10).join('\t')],
    ['150 Chinese characters under 176 Latin ones', 'wide.txt', '\u4e2d'.repeat(150)],
  ])('%s: the end is reached and the caret stays in view while typing there', async (_, name, line) => {
    await openEditorOn(name);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    expect(await caret()).toMatchObject({ inView: true });
    await page.keyboard.type('zz');
    expect([await caret(), await place()]).toEqual([expect.objectContaining({ inView: true }), `Ln 2, Col ${[...line].length + 3}`]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Unsaved changes');
    await page.keyboard.press('d');
  });
});

describe('right-to-left text and characters of several code points', () => {
  it('the caret, clicks and the selection follow the order on the screen; the caret steps over whole characters', async () => {
    await openEditorOn('rtl.txt');
    // the line starts at its right end on the screen: Left goes on through the text
    const steps: { x: number; place: string | null }[] = [];
    for (let i = 0; i < 5; i++) {
      steps.push({ x: (await caret()).x, place: await place() });
      await page.keyboard.press('ArrowLeft');
    }
    expect(steps.map((s) => s.place)).toEqual(['Ln 1, Col 1', 'Ln 1, Col 2', 'Ln 1, Col 3', 'Ln 1, Col 4', 'Ln 1, Col 5']);
    expect(steps.every((s, i) => i === 0 || s.x < steps[i - 1].x - 2)).toBe(true);
    // the selection of the first three letters lies at the right end of the text
    await page.keyboard.press('Home');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Shift+ArrowLeft');
    const row = await page.$eval('.ed-line', (line) => {
      const range = document.createRange();
      range.selectNodeContents(line);
      const { left, right, top, height } = range.getBoundingClientRect();
      return { left, right, y: top + height / 2 };
    });
    const marked = await page.$$eval('.ed-sel', (rects) => rects.map((r) => r.getBoundingClientRect()).map(({ left, right }) => ({ left, right })));
    expect(marked).toHaveLength(1);
    expect(Math.abs(marked[0].right - row.right)).toBeLessThan(2);
    expect(marked[0].right - marked[0].left).toBeLessThan((row.right - row.left) / 2);
    // a click near the left end is the end of the text, near the right end its start
    await page.mouse.click(row.left + 2, row.y);
    expect(await place()).toBe(`Ln 1, Col ${[...ARABIC].length + 1}`);
    await page.mouse.click(row.right - 2, row.y);
    expect(await place()).toBe('Ln 1, Col 1');
    // a family emoji and a letter with a combining accent are one step each
    const places: (string | null)[] = [];
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Home');
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('ArrowRight');
      places.push(await place());
    }
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    places.push(await place());
    await page.keyboard.press('ArrowLeft');
    places.push(await place());
    expect(places).toEqual(['Ln 2, Col 2', 'Ln 2, Col 7', 'Ln 2, Col 8', 'Ln 3, Col 3', 'Ln 3, Col 1']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
  });
});

describe('a line of a megabyte', () => {
  const drawnLength = () => page.$$eval('.ed-line', (rows) => rows.reduce((sum, row) => sum + (row.textContent ?? '').length, 0));
  const drawnText = () => page.$eval('.ed-line', (row) => row.textContent ?? '');

  it('is drawn only around what is in sight, at both ends and after typing there, and saved whole', async () => {
    await openEditorOn('one-line.json');
    expect(await drawnLength()).toBeLessThan(20_000);
    expect((await drawnText()).startsWith(ONE_LINE.slice(0, 100))).toBe(true);
    await page.keyboard.press('End');
    await page.keyboard.type('X');
    expect(await drawnLength()).toBeLessThan(20_000);
    expect((await drawnText()).endsWith(ONE_LINE.slice(-50) + 'X')).toBe(true);
    expect([await caret(), await place()]).toEqual([expect.objectContaining({ inView: true }), `Ln 1, Col ${ONE_LINE.length + 2}`]);
    await page.keyboard.press('Home');
    await page.keyboard.type('Y');
    expect((await drawnText()).startsWith('Y' + ONE_LINE.slice(0, 100))).toBe(true);
    expect([await caret(), await place()]).toEqual([expect.objectContaining({ inView: true }), 'Ln 1, Col 2']);
    // a click lands between the characters drawn there
    const box = (await (await page.$('.ed-line'))!.boundingBox())!;
    await page.mouse.click(box.x + 200, box.y + box.height / 2);
    const col = Number(/Col (\d+)/.exec((await place()) ?? '')?.[1]);
    expect(col).toBeGreaterThan(15);
    expect(col).toBeLessThan(40);
    await page.keyboard.press('Control+s');
    await saved();
    await closeAfterSave();
    expect(readFileSync(join(home, 'one-line.json'), 'utf8')).toBe('Y' + ONE_LINE + 'X');
  });
});

// Last: the page is loaded again here.
describe('leaving the page', () => {
  it("asks the browser's leave-page question while the editor holds unsaved text, and not once it is let go", async () => {
    const questions: string[] = [];
    page.on('dialog', (dialog) => {
      questions.push(dialog.type());
      void dialog.dismiss();
    });
    await cursorTo('leave.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-ta');
    await page.keyboard.type('unsaved ');
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent === '* leave.txt');
    // The page's own reload, which the question holds until it is answered: dismissed, the page stays.
    await page.evaluate(() => location.reload());
    expect(questions).toEqual(['beforeunload']);
    expect(await page.textContent('.ed-line')).toBe('unsaved kept');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Unsaved changes');
    await page.keyboard.press('d');
    await page.waitForSelector('.overlay', { state: 'detached' });
    await page.reload();
    await page.waitForSelector('.panel.left .row');
    expect(questions).toEqual(['beforeunload']);
    expect(readFileSync(join(home, 'leave.txt'), 'utf8')).toBe('kept\n');
  });
});
