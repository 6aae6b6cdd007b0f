// The viewer and the editor in Chromium against the loopback server's test host on a temporary
// tree: head reads of a large text, media at their local-file address with the route's headers,
// stepping, an edit saved to disk, and Enter handing a file to the (recorded) default program.
import { mkdirSync, readFileSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page, Request, Response } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { wav } from './media_files';
import { appStarted, launchChromium, startServer, tempHome, type Server } from './support';

const VIEW_LIMIT = 4 * 1024 * 1024;
const BIG = 5 * 1024 * 1024;
const ONE_PIXEL_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// In display order: the viewer steps through all of them.
const FILES: [string, string | Buffer][] = [
  ['big.txt', 'line of text\n'.repeat(BIG / 13) + 'x'.repeat(BIG % 13)],
  ['broken.png', 'this is not a picture'],
  ['doc.pdf', '%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n'],
  ['edit.txt', 'hello\r\nworld\r\n'],
  ['notes.md', '# notes\n'],
  ['pic.png', Buffer.from(ONE_PIXEL_PNG, 'base64')],
  ['sound.wav', wav()],
  ['vector.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><script>parent.hit=1</script></svg>'],
];

const HUGE = ['huge.bin', 'huge.png'];

// In the folder "more", in display order; a link to nothing ("gone.txt") follows them.
const MORE: [string, string | Buffer][] = [
  ['cafe.txt', Buffer.from('caf\xe9 cr\xe8me\n', 'latin1')],
  ['clip.ogv', Buffer.from('OggS not really a video')],
];

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let serverOut = '';
const pageErrors: string[] = [];
const reads: unknown[] = [];
// The first answer to each address: the route's. The browser's PDF viewer loads a shown document again from
// what it already holds, a second, later response without the network and without headers.
const fileResponses = new Map<string, Response>();

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'huge'));
  for (const [name, data] of FILES) writeFileSync(join(home, name), data);
  mkdirSync(join(home, 'more'));
  for (const [name, data] of MORE) writeFileSync(join(home, 'more', name), data);
  symlinkSync('nowhere.txt', join(home, 'more', 'gone.txt'));
  // sparse: 2 GiB that take no room on the disk
  for (const name of HUGE) {
    writeFileSync(join(home, 'huge', name), '');
    truncateSync(join(home, 'huge', name), 2 ** 31);
  }
  [server, browser] = await Promise.all([startServer(home), launchChromium()]);
  server.process.stdout!.on('data', (chunk: Buffer) => (serverOut += chunk.toString()));
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('request', (request: Request) => {
    if (new URL(request.url()).pathname.endsWith('/fs_read')) reads.push(JSON.parse(request.postData() ?? 'null'));
  });
  page.on('response', (response: Response) => {
    if (!fileResponses.has(response.url())) fileResponses.set(response.url(), response);
  });
  await page.goto(server.address);
  await appStarted(page);
});

// A test that failed half-way leaves no window over the panels for the next one.
afterEach(async () => {
  for (let i = 0; i < 3 && (await page.$('.overlay')); i++) await page.keyboard.press('Escape');
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

async function cursorTo(name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 12 && (await page.textContent('.panel.left .row.cur .nm')) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await page.textContent('.panel.left .row.cur .nm')).toBe(name);
}

const title = () => page.textContent('.v-title');

// The element shown for a media file, and the headers the local-file route answered it with.
async function shownMedia(): Promise<{ tag: string; cls: string; path: string; headers: Record<string, string> }> {
  const { tag, cls, src } = await page.$eval('.v-content > *', (e) => ({ tag: e.tagName, cls: e.className, src: (e as HTMLImageElement).src }));
  await expect.poll(() => fileResponses.has(src)).toBe(true);
  // allHeaders: headers() leaves out the security headers of a document's answer
  const headers = await fileResponses.get(src)!.allHeaders();
  const path = decodeURIComponent(src.slice(src.lastIndexOf('/') + 1));
  const csp = headers['content-security-policy'];
  return { tag, cls, path, headers: { type: headers['content-type'], nosniff: headers['x-content-type-options'], ...(csp === undefined ? {} : { csp }) } };
}

describe('the viewer', () => {
  it('F3 on a 5 MiB text asks the core for 4 MiB + 1 bytes, shows 4 MiB and the truncation line, and the full size', async () => {
    await cursorTo('big.txt');
    await page.keyboard.press('F3');
    await page.waitForSelector('.v-content pre.v-text');
    const shown = await page.$$eval('.v-content .v-chunk', (blocks) => {
      const text = blocks.map((b) => b.textContent).join('\n');
      return { length: text.length, end: text.slice(-60) };
    });
    const expected = (FILES[0][1] as string).slice(0, VIEW_LIMIT) + '\n\n... file truncated for viewing ...';
    expect(shown).toEqual({ length: expected.length, end: expected.slice(-60) });
    expect([await title(), await page.textContent('.v-info')]).toEqual(['big.txt   (1/8)', '5\u00a0242\u00a0880 bytes']);
    // in the folder the panel listed, by the identity it listed it with
    const folder = home.split('/').slice(1);
    expect(reads).toEqual([{ drive: 'C', mount: expect.any(String), path: [...folder, 'big.txt'], root: folder.length, listed: expect.any(String), limit: VIEW_LIMIT + 1 }]);
  });

  it('steps with n and p through pictures, sound and documents shown at their local-file address with the sandbox headers', async () => {
    await cursorTo('broken.png');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.v-content')?.textContent?.startsWith('Cannot open: '));
    expect(await page.textContent('.v-content')).toBe('Cannot open: The file is damaged or its format is not supported.');
    await page.keyboard.press('n');
    await page.waitForSelector('.v-content iframe');
    const sandboxed = { nosniff: 'nosniff', csp: 'sandbox' };
    // the browser's PDF viewer draws nothing in a sandbox
    expect(await shownMedia()).toEqual({ tag: 'IFRAME', cls: 'v-pdf', path: join(home, 'doc.pdf'), headers: { type: 'application/pdf', nosniff: 'nosniff' } });
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent === 'pic.png   (6/8)');
    await page.waitForFunction(() => (document.querySelector('.v-content img') as HTMLImageElement | null)?.naturalWidth === 1);
    expect(await shownMedia()).toEqual({ tag: 'IMG', cls: 'v-img', path: join(home, 'pic.png'), headers: { type: 'image/png', ...sandboxed } });
    await page.keyboard.press('n');
    await page.waitForSelector('.v-content audio[controls]');
    expect(await shownMedia()).toEqual({ tag: 'AUDIO', cls: 'v-img', path: join(home, 'sound.wav'), headers: { type: 'audio/wav', ...sandboxed } });
    await page.keyboard.press('n');
    await page.waitForFunction(() => (document.querySelector('.v-content img') as HTMLImageElement | null)?.naturalWidth === 4);
    expect(await shownMedia()).toEqual({ tag: 'IMG', cls: 'v-img', path: join(home, 'vector.svg'), headers: { type: 'image/svg+xml', ...sandboxed } });
    await page.keyboard.press('n');
    expect(await title()).toBe('vector.svg   (8/8)');
    for (let i = 0; i < 7; i++) await page.keyboard.press('p');
    // the texts on the way show the same kind of content: only the title tells the last step
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent === 'big.txt   (1/8)');
    await page.waitForSelector('.v-content pre.v-text');
    expect(reads.every((r) => (r as { limit: number | null }).limit !== null)).toBe(true);
    await page.keyboard.press('Escape');
    expect(await page.$('.overlay')).toBeNull();
    expect(await page.evaluate(() => (window as { hit?: number }).hit)).toBeUndefined();
  });
});

describe('the viewer beside the editor', () => {
  it('reads a Latin-1 text as the editor does, plays an .ogv, and sets off a failure from the edges', async () => {
    await cursorTo('more');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/more'));
    await cursorTo('cafe.txt');
    await page.keyboard.press('F3');
    await page.waitForSelector('.v-content pre.v-text');
    expect(await page.textContent('.v-content pre')).toBe('café crème\n');
    await page.keyboard.press('n');
    // a video the built-in player is given (whether this browser plays Ogg Theora is its own affair)
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent === 'clip.ogv   (2/3)');
    await page.waitForFunction(() => document.querySelector('.v-content video') || document.querySelector('.v-content')?.textContent?.startsWith('Cannot open: '));
    const played = await page.$eval('.v-content', (e) => e.querySelector('video')?.tagName ?? e.textContent);
    expect(played).toMatch(/^(VIDEO|Cannot open: The built-in player cannot play this file\.)$/);
    // the player's request may still be on its way when the video element is there
    const ogvUrl = () => [...fileResponses.keys()].find((url) => decodeURIComponent(url).endsWith('/more/clip.ogv'));
    await expect.poll(ogvUrl).toBeDefined();
    expect((await fileResponses.get(ogvUrl()!)!.allHeaders())['content-type']).toBe('video/ogg');
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.querySelector('.v-content')?.textContent?.startsWith('Cannot open: '));
    // the message stands as far from the content's edges as text does
    const inset = await page.$eval('.v-content', (content) => {
      const range = document.createRange();
      range.selectNodeContents(document.createTreeWalker(content, NodeFilter.SHOW_TEXT).nextNode()!);
      const text = range.getBoundingClientRect();
      const box = content.getBoundingClientRect();
      return { left: Math.round(text.left - box.left), top: text.top - box.top >= 12 };
    });
    expect(inset).toEqual({ left: 16, top: true });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Backspace');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
  });
});

describe('the viewer over a PDF', () => {
  it('closes by keyboard and mouse after a click into the document has given it the focus', async () => {
    const openOnPdf = async () => {
      await cursorTo('doc.pdf');
      await page.keyboard.press('F3');
      const frame = await page.waitForSelector('.v-content iframe.v-pdf');
      const box = (await frame.boundingBox())!;
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      // the click took the focus into the frame; the viewer takes it back
      await page.waitForFunction(() => document.activeElement?.classList.contains('v-content')).catch(() => {});
    };
    const closedBy: string[] = [];
    const ways: [string, () => Promise<void>][] = [
      ['Escape', () => page.keyboard.press('Escape')],
      ['q', () => page.keyboard.press('q')],
      ['the close button', () => page.click('.v-x')],
      ['a click beside the box', () => page.mouse.click(5, 5)],
    ];
    for (const [way, close] of ways) {
      await openOnPdf();
      await close();
      await page.waitForFunction(() => !document.querySelector('.overlay')).then(
        () => closedBy.push(way),
        () => {},
      );
      // a viewer left open by a way that failed is closed for the next
      if (await page.$('.overlay')) {
        await page.focus('.v-content');
        await page.keyboard.press('Escape');
      }
    }
    expect(closedBy).toEqual(ways.map(([way]) => way));
  });
});

describe('a file of 2 GiB', () => {
  it('is read by its head only, and a picture of that size fails instead of hanging the viewer', async () => {
    await cursorTo('huge');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/huge'));
    await cursorTo('huge.bin');
    reads.length = 0;
    await page.keyboard.press('F3');
    await page.waitForSelector('.v-content pre.v-text');
    expect(await page.textContent('.v-info')).toBe('2\u00a0147\u00a0483\u00a0648 bytes');
    expect(await page.$eval('.v-content pre', (e) => e.lastElementChild!.textContent!.split('\n').at(-1))).toBe('... 3\u00a0932\u00a0161 more bytes not shown');
    const folder = [...home.split('/').slice(1), 'huge'];
    expect(reads).toEqual([{ drive: 'C', mount: expect.any(String), path: [...folder, 'huge.bin'], root: folder.length, listed: expect.any(String), limit: VIEW_LIMIT + 1 }]);
    await page.keyboard.press('n');
    await page.waitForFunction(() => document.querySelector('.v-content')?.textContent?.startsWith('Cannot open: '));
    await page.keyboard.press('Escape');
    await page.keyboard.press('Backspace');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
  });
});

describe('the editor and Enter', () => {
  it('F4 edits a file and Ctrl+S saves it: the bytes on disk are the text with the file’s own CR LF line ends', async () => {
    await cursorTo('edit.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-ta');
    await page.keyboard.press('End');
    await page.keyboard.type(' there');
    await page.keyboard.press('Tab');
    expect(await page.textContent('.v-title')).toBe('* edit.txt');
    expect(await page.$eval('.v-bar .v-info:last-child', (e) => e.textContent)).toBe('Ln 1, Col 13');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await page.keyboard.press('Escape');
    expect(await page.$('.overlay')).toBeNull();
    expect(readFileSync(join(home, 'edit.txt'), 'utf8')).toBe('hello there\t\r\nworld\r\n');
  });

  it('Enter on a file hands it to the default program and says so', async () => {
    await cursorTo('notes.md');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.toast')?.textContent === 'Opened notes.md');
    await expect.poll(() => serverOut).toContain(`REPORT {"sys_open":"${join(home, 'notes.md')}"}`);
    expect(pageErrors).toEqual([]);
  });
});
