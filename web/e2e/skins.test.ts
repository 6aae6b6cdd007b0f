// Skins and zoom in Chromium against quorvastile-serve: the picker's live preview and Esc, a chosen
// skin after a reload, Ctrl+= and the zoom box, the embedded fonts, and the page's policy keeping
// style text away from the network.
import { writeFileSync } from 'node:fs';
import { createServer, type Server as HttpServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { contrast, parseColour } from '../test/support/colours';
import { appStarted, launchChromium, startServer, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
let outside: HttpServer;
let outsideHits = 0;
const pageErrors: string[] = [];

const rootState = () =>
  page.evaluate(() => ({
    skin: document.documentElement.dataset.skin,
    bg: document.documentElement.style.getPropertyValue('--bg'),
  }));

beforeAll(async () => {
  outside = createServer((_request, response) => {
    outsideHits++;
    response.end('');
  });
  await new Promise<void>((resolve) => outside.listen(0, '127.0.0.1', resolve));
  const home = tempHome();
  // a size with a full stop in it: 4.28 MB
  writeFileSync(join(home, 'clip.bin'), Buffer.alloc(4_490_000));
  [server, browser] = await Promise.all([startServer(home), launchChromium()]);
  page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  // choosers are taken over from the start: one opened before the test asks for it would wait for a person
  page.on('filechooser', () => {});
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(server.address);
  await appStarted(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  outside?.close();
});

describe('skins in the browser', () => {
  it('F10 previews each highlighted skin at once, and Esc restores the skin from before', async () => {
    expect(await rootState()).toEqual({ skin: 'talvern', bg: '#04091C' });
    await page.keyboard.press('F10');
    await page.waitForSelector('.picker-dlg');
    const seen = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('ArrowDown');
      seen.push(await rootState());
    }
    expect(seen).toEqual([
      { skin: 'talvern-light', bg: '#EEF5FF' },
      { skin: 'rvblack', bg: '#1A1A1A' },
      { skin: 'harbor', bg: '#0b151c' },
    ]);
    await page.keyboard.press('Escape');
    expect([await rootState(), await page.locator('.picker-dlg').count()]).toEqual([{ skin: 'talvern', bg: '#04091C' }, 0]);
    expect(await page.evaluate(() => localStorage.getItem('tolbrenix.skin'))).toBe('"talvern"');
  });

  it('keeps a chosen skin across a reload, with its row height, label and theme button', async () => {
    await page.keyboard.press('F10');
    for (let i = 0; i < 13; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.reload();
    await appStarted(page);
    const look = await page.evaluate(() => ({
      skin: document.documentElement.dataset.skin,
      rowHeight: document.querySelector('.panel.left .row')!.getBoundingClientRect().height,
      label: document.querySelector('.skin-label')!.textContent,
      theme: document.querySelector<HTMLElement>('.topbar .tb-btn.icon:last-child')!.title,
    }));
    expect(look).toEqual({ skin: 'highvis', rowHeight: 36, label: 'High Visibility (large text)', theme: 'Bright colours (Ctrl+Shift+B)' });
    await page.keyboard.press('Control+Shift+B');
    expect((await rootState()).skin).toBe('talvern-light');
  });

  it('draws the interface in the embedded font, loaded from the page itself', async () => {
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, ''));
    });
    expect(fonts).toContain('Inter');
  });

  it('Ctrl+= zooms to 110 % and the zoom box says so; its middle button resets', async () => {
    await page.keyboard.press('Control+Equal');
    const zoomed = () =>
      page.evaluate(() => ({
        label: document.querySelector('.zoom-pct')!.textContent,
        zoomed: document.querySelector('.tb-zoom')!.classList.contains('zoomed'),
        root: document.documentElement.style.getPropertyValue('zoom'),
        stored: localStorage.getItem('tolbrenix.zoom'),
      }));
    expect(await zoomed()).toEqual({ label: '110%', zoomed: true, root: '1.1', stored: '1.1' });
    await page.click('.zoom-pct');
    expect(await zoomed()).toEqual({ label: '100%', zoomed: false, root: '', stored: '1' });
  });

  it('draws the menus and the F1 key names of Classic Blue readably on its silver', async () => {
    await page.keyboard.press('F10');
    await page.waitForSelector('.picker-dlg');
    await page.keyboard.press('Control+Home');
    for (let i = 0; i < 8; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    expect((await rootState()).skin).toBe('classic');
    // The text's colour against the colour of the surface it stands on, both as the browser computed them.
    const ratio = (text: string, ground: string) =>
      page.evaluate(
        ([t, g]) => [getComputedStyle(document.querySelector(t)!).color, getComputedStyle(document.querySelector(g)!).backgroundColor],
        [text, ground],
      ).then(([t, g]) => Number(contrast(parseColour(t), parseColour(g)).toFixed(2)));
    await page.keyboard.press('F9');
    await page.waitForSelector('.menu-drop');
    const silver = await page.evaluate(() => getComputedStyle(document.querySelector('.menu-drop')!).backgroundColor);
    const menu = await ratio('.menu-item:not(.on) .mi-title', '.menu-drop');
    await page.keyboard.press('Escape');
    await page.keyboard.press('F1');
    await page.waitForSelector('.help');
    const keys = await ratio('.keys td.k', '.dialog');
    await page.keyboard.press('Escape');
    expect(silver).toBe('rgb(192, 192, 192)');
    expect(menu).toBeGreaterThanOrEqual(4.5);
    expect(keys).toBeGreaterThanOrEqual(4.5);
    await page.keyboard.press('Control+Shift+B');
  });

  // Comic Neue draws its full stop as a speck: in figures "4.28 MB" read "428 MB".
  it('draws the full stop of sizes in the Cartoon skin so that it shows', async () => {
    await page.evaluate(() => localStorage.setItem('tolbrenix.skin', '"cartoon"'));
    await page.reload();
    await appStarted(page);
    const ink = await page.evaluate(async () => {
      const cell = [...document.querySelectorAll<HTMLElement>('.panel.left .row .c-size')].find((c) => c.textContent?.includes('.'))!;
      const style = getComputedStyle(cell);
      // the shorthand reads empty while a font variant is set
      const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      await document.fonts.load(font, '.');
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 40;
      const context = canvas.getContext('2d')!;
      context.font = font;
      context.fillText('.', 10, 30);
      const alpha = context.getImageData(0, 0, 40, 40).data.filter((_, i) => i % 4 === 3);
      return alpha.filter((a) => a > 128).length;
    });
    expect(ink).toBeGreaterThanOrEqual(3);
    // a bright skin switches to the dark default
    await page.keyboard.press('Control+Shift+B');
    expect((await rootState()).skin).toBe('talvern');
  });

  // Config > Import skin through the palette, the file given to the page's own file chooser.
  async function importSkinFile(file: string): Promise<void> {
    await page.keyboard.press('Alt+P');
    // the keys go to the filter once it has the focus; Enter takes the row the filter left highlighted
    await page.waitForSelector('.picker-dlg .pick-in:focus');
    await page.keyboard.type('Import skin');
    await page.waitForFunction(() => document.querySelector('.picker-dlg .pick-row.on .pick-label')?.textContent === 'Import skin (.json)');
    const chooser = page.waitForEvent('filechooser');
    await page.keyboard.press('Enter');
    await (await chooser).setFiles(file);
  }

  const toastSays = (text: RegExp) => page.waitForFunction((source) => new RegExp(source).test(document.querySelector('.toast')?.textContent ?? ''), text.source);
  const panelsShow = () => page.evaluate(() => document.querySelector<HTMLElement>('.panel.left')!.checkVisibility());

  it('a skin whose style text hides the page gives way to the default skin, on import and at the next start', async () => {
    const file = join(tempHome(), 'blank.skin.json');
    const skin = { id: 'custom-blank', name: 'Blank', vars: { bg: '#000000' }, css: '* { display: none !important; }' };
    writeFileSync(file, JSON.stringify(skin));
    await importSkinFile(file);
    await toastSays(/^The skin "Blank" hides the page; the default skin is used\.$/);
    expect([(await rootState()).skin, await panelsShow()]).toEqual(['talvern', true]);

    // as a page that chose it before it could tell
    await page.evaluate(() => localStorage.setItem('tolbrenix.skin', '"custom-blank"'));
    await page.reload();
    await appStarted(page);
    await toastSays(/^The skin "Blank" hides the page; the default skin is used\.$/);
    expect([(await rootState()).skin, await panelsShow()]).toEqual(['talvern', true]);
    expect(await page.evaluate(() => localStorage.getItem('tolbrenix.skin'))).toBe('"talvern"');
  });

  it('a skin too large for the page\'s storage is refused, not reported as imported and then lost', async () => {
    const file = join(tempHome(), 'huge.skin.json');
    writeFileSync(file, JSON.stringify({ id: 'custom-huge', name: 'Huge', vars: { bg: '#102030' }, css: `/* ${'x'.repeat(30_000_000)} */` }));
    await importSkinFile(file);
    await toastSays(/^The skin "Huge" is too large to keep \(28\.6 MB\)\.$/);
    expect((await rootState()).skin).toBe('talvern');
    await page.reload();
    await appStarted(page);
    expect(await page.evaluate(() => (localStorage.getItem('tolbrenix.customSkins') ?? '').includes('custom-huge'))).toBe(false);
    expect(pageErrors).toEqual([]);
  });

  it("keeps a skin's style text from fetching anything outside the page", async () => {
    const base = `http://127.0.0.1:${(outside.address() as AddressInfo).port}`;
    const blocked = await page.evaluate(async (address) => {
      const violations: string[] = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const style = document.getElementById('skin-css')!;
      style.textContent =
        `@import url(${address}/sheet.css);\n` +
        `@font-face { font-family: Outside; src: url(${address}/font.woff2); }\n` +
        `.brand { font-family: Outside; background-image: url(${address}/picture.png); }`;
      document.documentElement.style.setProperty('--app-bg', `url(${address}/background.png)`);
      // Each of the three kinds of fetch is refused with its own report.
      await new Promise<void>((resolve) => {
        const check = () => (new Set(violations).size >= 3 ? resolve() : undefined);
        document.addEventListener('securitypolicyviolation', check);
        check();
      });
      return [...new Set(violations)].sort();
    }, base);
    expect([blocked, outsideHits]).toEqual([['font-src', 'img-src', 'style-src-elem'], 0]);
    expect(pageErrors).toEqual([]);
  });
});
