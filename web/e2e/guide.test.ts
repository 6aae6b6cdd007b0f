// The user guide in Chromium against the loopback server: Shift+F1 and the top-bar button open it,
// chapter links scroll the text and the contents follow the reading, and a narrow window shows one
// column. The page there is the desktop program's, so it registers no service worker.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { languageList } from '../src/ui/languages';
import { appStarted, openApp, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  ({ server, browser, page } = await openApp(tempHome(), pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// Whether the element under the selector holding exactly this text draws its first character left
// of its last one, as a left-to-right run does.
function drawnLeftToRight(selector: string, text: string): Promise<boolean> {
  return page.evaluate(
    ([sel, wanted]) => {
      const el = Array.from(document.querySelectorAll(sel)).find((e) => e.textContent === wanted)!;
      const left = (at: number) => {
        const range = document.createRange();
        range.setStart(el.firstChild!, at);
        range.setEnd(el.firstChild!, at + 1);
        return range.getBoundingClientRect().left;
      };
      return left(0) < left(wanted.length - 1);
    },
    [selector, text] as const,
  );
}

const onLink = () => page.$$eval('.guide-toc a.on', (links) => links.map((a) => a.textContent));

// Waits until the chapter's heading stands 8 pixels below the top edge of the guide's text, where a
// chapter link scrolls it (a smooth scroll takes a moment).
async function scrolledTo(id: string): Promise<void> {
  await page.waitForFunction((chapter) => {
    const content = document.querySelector('.guide-content')!.getBoundingClientRect();
    return Math.abs(document.getElementById(chapter)!.getBoundingClientRect().top - content.top - 8) < 1;
  }, id);
}

describe('the user guide', () => {
  it('opens on Shift+F1 with the text focused and its first chapter marked', async () => {
    await page.keyboard.press('Shift+F1');
    await page.waitForSelector('.guide-dlg .guide-content');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('guide-content'))).toBe(true);
    expect(await page.textContent('.guide-dlg .dlg-title-text')).toBe('User guide');
    const contents = await page.$$eval('.guide-toc a', (links) => links.map((a) => a.getAttribute('href')));
    expect(contents).toHaveLength(15);
    expect(contents.slice(0, 3)).toEqual(['#whats-new', '#screen', '#drives']);
    expect(await onLink()).toEqual(["What's new"]);
    expect(await page.getAttribute('.guide-content', 'lang')).toBe('en');
  });

  it('scrolls to a chapter from the contents and from a link in the text, and the contents follow', async () => {
    await page.click('.guide-toc a[href="#command-line"]');
    await scrolledTo('command-line');
    await expect.poll(onLink).toEqual(['The command line']);

    await page.click('.guide-content a[href="#drives"]');
    await scrolledTo('drives');
    await expect.poll(onLink).toEqual(['Moving around and drives']);
  });

  it('marks the last chapter once the text is read to its end', async () => {
    await page.focus('.guide-content');
    await page.keyboard.press('End');
    await page.waitForFunction(() => {
      const content = document.querySelector('.guide-content')!;
      return content.scrollTop > 0 && content.scrollTop + content.clientHeight >= content.scrollHeight - 1;
    });
    await expect.poll(onLink).toEqual(['Notes and limits']);
    await page.click('.guide-toc a[href="#notes"]');
    await scrolledTo('notes');
  });

  it('keeps Enter for reading and closes on Esc', async () => {
    await page.focus('.guide-content');
    await page.keyboard.press('Enter');
    expect(await page.isVisible('.guide-dlg')).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.guide-dlg', { state: 'detached' });
  });

  it('opens from the top-bar button in one column, without contents, in a narrow window', async () => {
    await page.setViewportSize({ width: 700, height: 700 });
    await page.click('.topbar .guide-btn');
    await page.waitForSelector('.guide-dlg .guide-content');
    expect(await page.isVisible('.guide-toc')).toBe(false);
    const [guide, content] = await page.evaluate(() =>
      ['.guide', '.guide-content'].map((s) => Math.round(document.querySelector(s)!.getBoundingClientRect().width)),
    );
    expect(content).toBe(guide);
    await page.click('.guide-dlg .btn.primary');
    await page.waitForSelector('.guide-dlg', { state: 'detached' });
  });

  it('keeps code spans, key cells and key names left to right in Arabic', async () => {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.keyboard.press('Control+Shift+L');
    await page.waitForSelector('.overlay .pick-row.on');
    await page.keyboard.press('Control+Home');
    for (let i = 0; i < languageList.findIndex((l) => l.code === 'ar'); i++) await page.keyboard.press('ArrowDown');
    const loaded = page.waitForEvent('load');
    await page.keyboard.press('Enter');
    await loaded;
    await appStarted(page);

    await page.keyboard.press('Shift+F1');
    await page.waitForSelector('.guide-dlg .guide-content[dir="rtl"]');
    for (const code of ['Ctrl+', '.zip', '*.jpg; img??.png', '"view.hidden": ["Ctrl+H"]']) {
      expect(await drawnLeftToRight('.guide-content p code, .guide-content td code', code), code).toBe(true);
    }
    expect(await drawnLeftToRight('.guide-content td:first-child', 'Num+ / Num-')).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.guide-dlg', { state: 'detached' });

    await page.keyboard.press('F1');
    await page.waitForSelector('.help .keys td.k');
    expect(await drawnLeftToRight('.help td.k', 'Num-')).toBe(true);
    await page.keyboard.press('Escape');
  });

  it('keeps a gap between each key and its command in the Arabic F1 help, the keys at the outer edge', async () => {
    await page.keyboard.press('F1');
    await page.waitForSelector('.help .keys td.k');
    const rows = await page.$$eval('.help .keys tr', (trs) =>
      (trs as HTMLTableRowElement[]).map((tr) => {
        const [key, command] = [...tr.cells].map((cell) => {
          const range = document.createRange();
          range.selectNodeContents(cell);
          return range.getBoundingClientRect();
        });
        const table = tr.closest('table')!.getBoundingClientRect();
        return { text: tr.textContent, gap: key.left - command.right, outer: table.right - key.right };
      }),
    );
    await page.keyboard.press('Escape');
    expect(rows.length).toBeGreaterThan(20);
    expect(rows.filter((row) => row.gap < 10 || row.outer > 1).map((row) => row.text)).toEqual([]);
  });

  it('registers no service worker in the desktop program', async () => {
    expect(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length)).toBe(0);
    expect(pageErrors).toEqual([]);
  });
});
