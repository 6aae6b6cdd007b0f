import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { languageList } from '../src/ui/languages';
import { addHarness, appStarted, openHarness, switchLanguage, type Harness } from './support';

let opened: Harness | undefined;
let page: Page;
let harness: string;
let pageErrors: string[] = [];

beforeAll(async () => {
  opened = await openHarness({ entry: 'language_harness.ts', locale: 'en-US' });
  ({ page, pageErrors, script: harness } = opened);
});

afterAll(async () => {
  await opened?.close();
});

function tableOf(code: string): Record<string, string> {
  if (code === 'en') return {};
  return JSON.parse(readFileSync(join(__dirname, '..', 'src', 'ui', 'lang', 'tables', `${code}.json`), 'utf8'));
}

// What the page shows for a key in a language: the table's text, English without a table.
function shown(code: string, key: string, params: Record<string, string> = {}): string {
  const text = tableOf(code)[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (whole, word: string) => params[word] ?? whole);
}

interface Seen {
  language: string;
  documentLang: string;
  reloaded: boolean;
  title: string;
  message: string;
  keysLine: string;
  rows: string[];
  buttons: string[];
  formTitle: string;
  formLabel: string;
  direction: Record<string, string>;
}

// Switches the way a user does: the language picker (Ctrl+Shift+L), arrows to the language, Enter; the
// page stores the choice and reloads.
async function switchTo(code: string): Promise<void> {
  await page.evaluate(() => ((window as unknown as { beforeSwitch: boolean }).beforeSwitch = true));
  await appStarted(page);
  await switchLanguage(page, code);
  await addHarness(page, harness);
}

async function openPicker(): Promise<void> {
  await appStarted(page);
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.overlay .pick-row.on');
}

// Opens the file-exists dialog and a form over it, and reads them the way a user sees them.
function look(): Promise<Seen> {
  return page.evaluate(() => {
    const { createEl, fileExistsDialog, formDialog, currentLanguage, translateText } = window.qvLanguages;
    const day = 86_400_000;
    void fileExistsDialog('report.txt', { size: 2048, mtime: 3 * day }, { size: 1024, mtime: day });
    void formDialog(translateText('Go to path'), null, [
      { name: 'path', type: 'text', label: translateText('Path inside {drive}:', { drive: 'C' }), value: '/' },
    ]);
    const app = document.getElementById('app')!;
    // The help view and the about box are not built yet: elements with their classes stand in.
    app.append(createEl('div', { cls: 'help', text: 'help' }), createEl('div', { cls: 'about', text: 'about' }));
    const [conflictEl, formEl] = Array.from(document.querySelectorAll<HTMLElement>('.dialog'));
    // without the marks that keep the values of right-to-left text in order
    const text = (el: Element | null) => (el?.textContent ?? '').replace(/[\u2066-\u2069]/g, '');
    const dir = (el: Element | null) => (el ? getComputedStyle(el).direction : 'missing');
    const seen = {
      language: currentLanguage(),
      documentLang: document.documentElement.lang,
      reloaded: !(window as unknown as { beforeSwitch?: boolean }).beforeSwitch,
      title: text(conflictEl.querySelector('.dlg-title')),
      message: text(conflictEl.querySelector('.msg > p')),
      keysLine: text(conflictEl.querySelector('.msg > p.muted')),
      rows: Array.from(conflictEl.querySelectorAll('.cmp th'), text),
      buttons: Array.from(conflictEl.querySelectorAll('.dlg-btns button'), text),
      formTitle: text(formEl.querySelector('.dlg-title')),
      formLabel: text(formEl.querySelector('.form .lbl')),
      direction: {
        'dlg-title': dir(conflictEl.querySelector('.dlg-title')),
        msg: dir(conflictEl.querySelector('.msg')),
        form: dir(formEl.querySelector('.form')),
        help: dir(app.querySelector('.help')),
        about: dir(app.querySelector('.about')),
        'dlg-btns': dir(conflictEl.querySelector('.dlg-btns')),
        app: dir(app),
      },
    };
    app.querySelectorAll('.help, .about').forEach((el) => el.remove());
    return seen;
  });
}

function expected(code: string, rtl: boolean): Seen {
  const turned = rtl ? 'rtl' : 'ltr';
  return {
    language: code,
    documentLang: code,
    reloaded: true,
    title: shown(code, 'File exists'),
    message: shown(code, '"{name}" already exists.', { name: 'report.txt' }),
    keysLine: shown(
      code,
      'Keys: Enter/O overwrite, S skip, A overwrite all, K skip all, R overwrite older only ({newer}), B keep both (the new copy gets a number), F keep both for all, Esc cancel.',
      { newer: shown(code, 'source is newer') },
    ),
    rows: ['New', 'Existing'].map((k) => shown(code, k)),
    buttons: ['Overwrite', 'Skip', 'All', 'sKip all', 'Older only', 'Keep both', 'Keep both for all', 'Cancel'].map((k) => shown(code, k)),
    formTitle: shown(code, 'Go to path'),
    formLabel: shown(code, 'Path inside {drive}:', { drive: 'C' }),
    direction: { 'dlg-title': turned, msg: turned, form: turned, help: turned, about: turned, 'dlg-btns': 'ltr', app: 'ltr' },
  };
}

// Ten page loads in a row: more than the default time on a busy machine.
describe('languages in Chromium', () => {
  it('draws the native name of every language in the picker with real glyphs, not missing-glyph boxes', async () => {
    await openPicker();
    const missing = await page.$$eval('.overlay .pick-label', (labels) => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 64;
      const g = canvas.getContext('2d', { willReadFrequently: true })!;
      const drawn = (font: string, c: string) => {
        g.clearRect(0, 0, 64, 64);
        g.font = font;
        g.fillText(c, 8, 40);
        return g.getImageData(0, 0, 64, 64).data.join();
      };
      return labels.flatMap((label) => {
        const style = getComputedStyle(label);
        const font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        // U+0378 is unassigned: no font has a glyph for it.
        const box = drawn(font, '\u0378');
        return [...(label.textContent ?? '')].filter((c) => c.trim() !== '' && drawn(font, c) === box).map((c) => `${label.textContent}: ${c}`);
      });
    });
    expect(missing).toEqual([]);
    expect(await page.locator('.overlay .pick-label').count()).toBe(languageList.length);
    await page.keyboard.press('Escape');
  });

  it('the language picker reloads the page in each language; Arabic turns running text right to left, dialogs too', async () => {
    const order = [...languageList.slice(1), languageList[0]];
    for (const { code, rtl } of order) {
      await switchTo(code);
      const seen = await look();
      expect(seen, code).toEqual(expected(code, rtl));
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      expect(await page.locator('.overlay').count()).toBe(0);
      if (code !== 'en') expect(seen.title, code).not.toBe('File exists');
      expect(await page.evaluate(() => localStorage.getItem('tolbrenix.lang'))).toBe(JSON.stringify(code));
      expect(await page.evaluate(() => document.documentElement.classList.contains('rtl-text')), code).toBe(rtl);
    }
    expect(pageErrors).toEqual([]);
  });
});
