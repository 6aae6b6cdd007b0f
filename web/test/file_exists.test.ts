import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fileExistsDialog } from '../src/ui/file_exists';
import { formatDate } from '../src/ui/format';
import { modalOpen } from '../src/ui/modal';
import { press, resetPage } from './support/keys';

beforeEach(() => {
  resetPage();
});

afterEach(() => {
  expect(modalOpen()).toBe(false);
});

const MARCH = new Date(2024, 2, 5, 14, 7).getTime();
const older = { size: 1_234_567, mtime: MARCH };
const newer = { size: 10, mtime: MARCH + 60_000 };

describe('fileExistsDialog', () => {
  it('compares the two files and names the newer one', async () => {
    const answer = fileExistsDialog('<report>.txt', newer, older);
    expect(document.querySelector('.dlg-title')!.textContent).toBe('File exists');
    const paragraphs = Array.from(document.querySelectorAll('.msg p'), (p) => p.textContent);
    expect(paragraphs[0]).toBe('"<report>.txt" already exists.');
    expect(paragraphs[1]).toContain('R overwrite older only (source is newer)');
    const table = Array.from(document.querySelectorAll('.cmp tr'), (tr) => Array.from(tr.children, (c) => c.textContent));
    expect(table).toEqual([
      ['New', '10 bytes', formatDate(MARCH + 60_000)],
      ['Existing', '1\u00a0234\u00a0567 bytes', '2024-03-05  14:07'],
    ]);
    const buttons = Array.from(document.querySelectorAll('.dlg-btns .btn'), (b) => b.innerHTML);
    expect(buttons).toEqual([
      '<u>O</u>verwrite',
      '<u>S</u>kip',
      '<u>A</u>ll',
      's<u>K</u>ip all',
      'Olde<u>r</u> only',
      'Keep <u>b</u>oth',
      'Keep both <u>f</u>or all',
      'Cancel',
    ]);
    expect(document.querySelector('.btn.primary')!.textContent).toBe('Overwrite');
    press('Escape');
    expect(await answer).toBeNull();
  });

  it.each([
    ['equal times', older, older, 'same date'],
    ['an older source', older, newer, 'source is older'],
  ])('with %s says %s', async (_case, source, existing, expected) => {
    const answer = fileExistsDialog('a', source, existing);
    expect(document.querySelectorAll('.msg p')[1].textContent).toContain(`(${expected})`);
    press('Escape');
    await answer;
  });

  it.each([
    ['k', 'skipAll'],
    ['R', 'older'],
    ['o', 'overwrite'],
    ['s', 'skip'],
    ['a', 'overwriteAll'],
    ['b', 'rename'],
    ['f', 'renameAll'],
    ['Escape', null],
  ])('answers %s with %s', async (key, expected) => {
    const answer = fileExistsDialog('a', newer, older);
    press(key);
    expect(await answer).toBe(expected);
  });

  it('answers overwrite to Enter and cancel to its button', async () => {
    const first = fileExistsDialog('a', newer, older);
    const primary = document.querySelector<HTMLButtonElement>('.btn.primary')!;
    expect(document.activeElement).toBe(primary);
    primary.blur();
    press('Enter', {}, document.querySelector('.dialog'));
    expect(await first).toBe('overwrite');
    const second = fileExistsDialog('a', newer, older);
    Array.from(document.querySelectorAll<HTMLButtonElement>('.dlg-btns .btn')).at(-1)!.click();
    expect(await second).toBe('cancel');
  });
});
