// Texts in the user's language, read from where the page draws them: Arabic lines with figures and Latin
// words read right to left in their order (the panel's status line, a menu entry, a file extension in a
// menu entry keeping its dot in front), figures inside Arabic
// text (a number with its digit groups, a date with its time and "x / y" stay in their left-to-right
// order in the file-exists question and in the job window of a copy), and a Spanish key label that fits
// its key.
import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { translationTables } from '../src/ui/lang/tables';
import { appStarted, openApp, tempHome, type Server } from './support';

const STAMP = Date.UTC(2026, 10, 18, 4, 12) / 1000;
const CLIPS = 300;

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'Backup', 'Videos'), { recursive: true });
  mkdirSync(join(home, 'Videos'));
  writeFileSync(join(home, 'report.pdf'), Buffer.alloc(318_204, 1));
  writeFileSync(join(home, 'Backup', 'report.pdf'), Buffer.alloc(301_877, 2));
  utimesSync(join(home, 'report.pdf'), STAMP, STAMP);
  for (let i = 0; i < CLIPS; i++) writeFileSync(join(home, 'Videos', `clip-${String(i).padStart(4, '0')}.mp4`), Buffer.alloc(4_000 + i, i));
  writeFileSync(join(home, 'Backup', 'Videos', 'clip-0000.mp4'), 'older clip\n');
  ({ server, browser, page } = await openApp(home, pageErrors));
  await switchLanguage('ar');
});

async function switchLanguage(code: string): Promise<void> {
  await page.evaluate((c) => localStorage.setItem('tolbrenix.lang', JSON.stringify(c)), code);
  await page.reload();
  await appStarted(page);
}

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// The left and right edges of each piece of an element's text, the pieces found one after another; the
// element is the first under the selector, or the one whose whole text is `text`.
function drawnRanges(selector: string, pieces: readonly string[], text?: string): Promise<{ left: number; right: number }[]> {
  return page.evaluate(
    ({ selector, pieces, text }) => {
      // the marks that keep values and file words left to right are not part of the text
      const el = [...document.querySelectorAll(selector)].find((e) => text === undefined || e.textContent?.replace(/[\u2066-\u2069]/g, '') === text);
      if (!el) throw new Error(`no ${selector} ${text ?? ''}`);
      const node = el.firstChild as Text;
      let from = 0;
      return pieces.map((piece) => {
        const at = node.data.indexOf(piece, from);
        if (at < 0) throw new Error(`"${piece}" is not in "${node.data}"`);
        from = at + piece.length;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, from);
        const { left, right } = range.getBoundingClientRect();
        return { left, right };
      });
    },
    { selector, pieces, text },
  );
}

async function drawnAt(selector: string, pieces: readonly string[]): Promise<number[]> {
  return (await drawnRanges(selector, pieces)).map((piece) => piece.left);
}

function leftToRight(lefts: readonly number[]): boolean {
  return lefts.every((left, i) => i === 0 || lefts[i - 1] < left);
}

async function cursorTo(side: 'left' | 'right', name: string): Promise<void> {
  const cursor = () => page.textContent(`.panel.${side} .row.cur .nm`);
  await page.keyboard.press('Home');
  for (let i = 0; i < 20 && (await cursor()) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await cursor()).toBe(name);
}

function localDate(seconds: number): string {
  const d = new Date(seconds * 1000);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

function localTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

const arabic = translationTables.ar;

describe('figures in Arabic', () => {
  it('the status line reads right to left: files, then their size, then folders; the size keeps its figure before its unit', async () => {
    const status = '.panel.left .st-main';
    // the home folder: report.pdf (318 204 bytes), Backup and Videos
    const noun = (key: string) => arabic[key].replace('{n}', '').trim();
    const [files, size, dirs] = await drawnRanges(status, [noun('{n} file'), '311 KB', noun('{n} folders')]);
    expect(files.left > size.right && size.left > dirs.right, await page.textContent(status) ?? '').toBe(true);
    const [figure, unit] = await drawnAt(status, ['311', 'KB']);
    expect(figure).toBeLessThan(unit);
  });

  it('a menu entry reads its Arabic word first, at the right, then the Latin list in brackets', async () => {
    await page.keyboard.press('F9');
    await page.waitForSelector('.menu-drop');
    const title = arabic['Pack (zip, .dvx)'];
    const [word, list] = await drawnRanges('.menu-drop .mi-title', [title.split(' ')[0], 'zip'], title);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.menu-overlay', { state: 'detached' });
    expect(word.left).toBeGreaterThan(list.right);
  });

  it('a file extension in a menu entry keeps its dot before its letters, inside its brackets', async () => {
    await page.keyboard.press('F9');
    await page.waitForSelector('.menu-drop');
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
    const title = arabic['Import skin (.json)'];
    const [open, dot, letters, close] = await drawnRanges('.menu-drop .mi-title', ['(', '.', 'json', ')'], title);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.menu-overlay', { state: 'detached' });
    // right to left: the closing bracket at the left end, then ".json" left to right, then the opening bracket
    expect(close.right).toBeLessThanOrEqual(dot.left + 0.5);
    expect(dot.right).toBeLessThanOrEqual(letters.left + 0.5);
    expect(letters.right).toBeLessThanOrEqual(open.left + 0.5);
  });

  it('the file-exists question draws the size with its digit groups and the date with its time left to right', async () => {
    expect(await page.evaluate(() => document.documentElement.classList.contains('rtl-text'))).toBe(true);
    await page.keyboard.press('Tab');
    await cursorTo('right', 'Backup');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.right .hdr .path')?.textContent?.endsWith('/Backup'));
    await page.keyboard.press('Tab');
    await cursorTo('left', 'report.pdf');
    await page.keyboard.press('F5');
    await page.waitForSelector('.dialog input');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.dialog .cmp');
    expect(leftToRight(await drawnAt('.cmp tr:first-child td:nth-child(2)', ['318', '204']))).toBe(true);
    expect(leftToRight(await drawnAt('.cmp tr:first-child td:nth-child(3)', [localDate(STAMP), localTime(STAMP)]))).toBe(true);
    await page.keyboard.press('Escape');
    // The page takes keys again once the copy has ended, which its toast tells.
    const cancelled = arabic['{verb} cancelled.'].replace('{verb}', '');
    await page.waitForFunction((tail) => document.querySelector('.toast.show')?.textContent?.endsWith(tail), cancelled);
  });

  it('the job window of a copy draws "x / y" of items and of bytes left to right', async () => {
    await cursorTo('left', 'Videos');
    await page.keyboard.press('F5');
    await page.waitForSelector('.dialog input');
    await page.keyboard.press('Enter');
    // The first clip is in Backup already: the copy holds on its question with the window up.
    await page.waitForSelector('.job-overlay + .overlay');
    const info = await page.textContent('.jobwin .prog-info');
    const [items, bytes] = (info ?? '').split('  -  ').map((part) => part.match(/\d+(?:[ \u00a0]\d{3})*/g) ?? []);
    expect([items.length, bytes.length]).toEqual([2, 2]);
    expect(leftToRight(await drawnAt('.jobwin .prog-info', [items[0], items[1]]))).toBe(true);
    const total = bytes[1].split(/[ \u00a0]/);
    expect(total.length).toBeGreaterThan(1);
    expect(leftToRight(await drawnAt('.jobwin .prog-info', [...items, bytes[0], ...total]))).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});

describe('key labels', () => {
  it('the function-key bar shows the whole Spanish label of F7 while the row has room', async () => {
    await switchLanguage('es');
    const label = await page.evaluate(() => {
      const key = [...document.querySelectorAll('.fnbar .fn')].find((fn) => fn.querySelector('b')?.textContent === 'F7')!;
      const span = key.querySelector('span')!;
      return { text: span.textContent, cut: span.scrollWidth > span.clientWidth };
    });
    expect(label).toEqual({ text: 'Carpeta nueva', cut: false });
  });
});
