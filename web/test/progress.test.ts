import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { modalOpen } from '../src/ui/modal';
import { progressDialog, type JobProgress } from '../src/ui/progress';
import { press, resetPage } from './support/keys';

beforeEach(() => {
  resetPage();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  expect(modalOpen()).toBe(false);
});

const fileLine = () => document.querySelector('.prog-file')!.textContent;
const info = () => document.querySelector('.prog-info')!.textContent;
const widths = () => Array.from(document.querySelectorAll<HTMLElement>('.bar-fill'), (f) => f.style.width);

const step = (n: number): JobProgress => ({ file: `file${n}`, done: n, total: 100, bytesDone: 0, bytesTotal: 0 });

describe('progressDialog', () => {
  it('opens at once with the preparing line, two bars and a cancel button', () => {
    const progress = progressDialog('Copying');
    expect(document.querySelector('.dialog')!.classList.contains('wide-ish')).toBe(true);
    expect(fileLine()).toBe('Preparing...');
    expect(document.querySelectorAll('.bar')).toHaveLength(2);
    expect(document.querySelector('.bar.slim .bar-fill.thin')).not.toBeNull();
    const buttons = Array.from(document.querySelectorAll('.dlg-btns .btn'), (b) => [b.textContent, b.className]);
    expect(buttons).toEqual([['Cancel (Esc)', 'btn primary']]);
    progress.close();
  });

  it('paints updates arriving every 10 ms at most every 40 ms, dropping the others', () => {
    const progress = progressDialog('Copying');
    const painted: (string | null)[] = [];
    for (let n = 0; n < 10; n++) {
      progress.update(step(n));
      painted.push(fileLine());
      vi.advanceTimersByTime(10);
    }
    expect(painted).toEqual(['file0', 'file0', 'file0', 'file0', 'file4', 'file4', 'file4', 'file4', 'file8', 'file8']);
    expect(info()).toBe('8 / 100 items');
    progress.close();
  });

  it('fills by bytes when it knows them, else by items, and shows grouped byte counts', () => {
    const progress = progressDialog('Copying', false);
    expect(document.querySelector('.dlg-btns')).toBeNull();
    progress.update({ file: 'a.bin', done: 1, total: 4, bytesDone: 1234, bytesTotal: 4936 });
    expect(widths()).toEqual(['25%', '25%']);
    expect(info()).toBe('1 / 4 items  -  1\u00a0234 / 4\u00a0936 bytes');
    vi.advanceTimersByTime(40);
    progress.update({ file: 'b', done: 3, total: 4, bytesDone: 0, bytesTotal: 0 });
    expect(widths()).toEqual(['75%', '75%']);
    vi.advanceTimersByTime(40);
    progress.update({ file: 'c', done: 0, total: 0, bytesDone: 0, bytesTotal: 0 });
    expect(widths()).toEqual(['0%', '0%']);
    expect(info()).toBe('0 / 0 items');
    progress.close();
  });

  it('shows a text line at once, between paints', () => {
    const progress = progressDialog('Deleting');
    progress.update(step(1));
    progress.text('Cancelling...');
    expect(fileLine()).toBe('Cancelling...');
    progress.close();
  });

  it.each([
    ['the cancel button', () => document.querySelector<HTMLButtonElement>('.dlg-btns .btn')!.click()],
    ['Esc', () => press('Escape')],
  ])('reports cancelled once closed by %s', (_how, cancel) => {
    const progress = progressDialog('Copying');
    expect(progress.cancelled()).toBe(false);
    cancel();
    expect(progress.cancelled()).toBe(true);
    expect(document.querySelector('.overlay')).toBeNull();
  });

  it('is cancelled by Esc also without a button, and by close', () => {
    const quiet = progressDialog('Packing', false);
    press('Escape');
    expect(quiet.cancelled()).toBe(true);
    const closed = progressDialog('Packing');
    closed.close();
    expect(closed.cancelled()).toBe(true);
  });
});
