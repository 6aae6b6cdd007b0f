import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { modalOpen } from '../src/ui/modal';
import { pickList, type PickItem } from '../src/ui/picker';
import { press, resetPage } from './support/keys';

beforeEach(() => {
  resetPage();
});

afterEach(() => {
  expect(document.querySelector('.overlay'), 'a picker was left open').toBeNull();
  expect(modalOpen()).toBe(false);
});

const numbered = (count: number): PickItem<number>[] =>
  Array.from({ length: count }, (_, i) => ({ label: `Item ${i}`, value: i }));

const rows = () => Array.from(document.querySelectorAll<HTMLElement>('.pick-row'));
const highlighted = () => document.querySelector('.pick-row.on .pick-label')?.textContent;
const filterBox = () => document.querySelector<HTMLInputElement>('.pick-in')!;

function typeFilter(text: string): void {
  filterBox().value = text;
  filterBox().dispatchEvent(new Event('input', { bubbles: true }));
}

describe('pickList', () => {
  it('builds rows with icon, label and hint, focuses the filter and answers the chosen row', async () => {
    const answer = pickList('Drives', [
      { label: 'C:', hint: 'local disk', value: 'C', icon: '<svg class="flag"></svg>' },
      { label: 'D:', value: 'D' },
    ]);
    expect(document.querySelector('.dialog')!.classList.contains('picker-dlg')).toBe(true);
    expect(document.querySelector('.dlg-btns')).toBeNull();
    expect(document.activeElement).toBe(filterBox());
    expect(filterBox().placeholder).toBe('Type to filter...');
    expect(rows().map((r) => Array.from(r.children, (c) => c.className))).toEqual([
      ['pick-icon', 'pick-label', 'pick-hint'],
      ['pick-label'],
    ]);
    expect(rows()[0].getAttribute('role')).toBe('option');
    rows()[1].click();
    expect(await answer).toBe('D');
  });

  it('filters on label and hint without case, and restarts the highlight at the first row', async () => {
    const answer = pickList('Skins', [
      { label: 'Nord', hint: 'dark', value: 'nord' },
      { label: 'Daylight', hint: 'light', value: 'daylight' },
      { label: 'Dracula', hint: 'dark', value: 'dracula' },
    ]);
    press('ArrowDown');
    typeFilter('  DARK ');
    expect(rows().map((r) => r.querySelector('.pick-label')!.textContent)).toEqual(['Nord', 'Dracula']);
    expect(highlighted()).toBe('Nord');
    typeFilter('zzz');
    expect(rows()).toHaveLength(0);
    expect(document.querySelector('.pick-empty')!.textContent).toBe('Nothing matches.');
    for (const key of ['Enter', 'ArrowDown', 'ArrowUp', 'PageDown', 'PageUp']) press(key);
    expect(document.querySelector('.overlay')).not.toBeNull();
    typeFilter('LIGHT');
    expect(highlighted()).toBe('Daylight');
    press('Enter');
    expect(await answer).toBe('daylight');
  });

  it('pages by eight rows, stops at the ends, wraps with Up and Down and jumps with Ctrl+Home and Ctrl+End', async () => {
    const seen: number[] = [];
    const answer = pickList('Many', numbered(20), { onHighlight: (item) => seen.push(item.value) });
    const steps: [string, { ctrlKey?: boolean }, string][] = [
      ['PageDown', {}, 'Item 8'],
      ['PageDown', {}, 'Item 16'],
      ['PageDown', {}, 'Item 19'],
      ['ArrowDown', {}, 'Item 0'],
      ['ArrowUp', {}, 'Item 19'],
      ['PageUp', {}, 'Item 11'],
      ['PageUp', {}, 'Item 3'],
      ['PageUp', {}, 'Item 0'],
      ['End', { ctrlKey: true }, 'Item 19'],
      ['Home', { ctrlKey: true }, 'Item 0'],
    ];
    for (const [key, mods, expected] of steps) {
      press(key, mods);
      expect(highlighted(), key).toBe(expected);
    }
    expect(press('End').defaultPrevented).toBe(false);
    expect(seen).toEqual([0, 8, 16, 19, 0, 19, 11, 3, 0, 19, 0]);
    press('Escape');
    expect(await answer).toBeNull();
  });

  it('starts at the given row, at the last one when beyond, and highlights nothing in an empty list', async () => {
    const beyond = pickList('Beyond', numbered(3), { start: 10 });
    expect(highlighted()).toBe('Item 2');
    press('Escape');
    await beyond;

    const onHighlight = vi.fn();
    const empty = pickList('Empty', [], { onHighlight, noFilter: true, help: 'Enter select' });
    expect(filterBox().hidden).toBe(true);
    expect(document.querySelector('.pick-help')!.textContent).toBe('Enter select');
    expect(document.querySelector('.pick-empty')).not.toBeNull();
    press('Enter');
    expect(onHighlight).not.toHaveBeenCalled();
    press('Escape');
    expect(await empty).toBeNull();
  });

  it('stay-open: clicks only highlight, OK answers the highlighted row, Esc calls onCancel once', async () => {
    const highlights: number[] = [];
    const onCancel = vi.fn();
    const stayOpen = { ok: 'Keep this skin', cancel: 'Cancel' };
    const first = pickList('Skins', numbered(3), { stayOpen, onHighlight: (i) => highlights.push(i.value), onCancel });
    expect(document.querySelector('.dlg-x')).not.toBeNull();
    rows()[2].click();
    rows()[1].click();
    expect(highlights).toEqual([0, 2, 1]);
    expect(document.querySelector('.overlay')).not.toBeNull();
    document.querySelector<HTMLButtonElement>('.dlg-btns .btn.primary')!.click();
    expect(await first).toBe(1);
    expect(onCancel).not.toHaveBeenCalled();

    const second = pickList('Skins', numbered(3), { stayOpen, onCancel });
    press('Escape');
    expect(await second).toBeNull();
    expect(onCancel).toHaveBeenCalledOnce();
  });

  it('lets onKey edit the list through the handle, keeping the position or the new last row', async () => {
    const answer = pickList('Hotlist', numbered(4), {
      onKey: (event, picker) => {
        if (event.key !== 'Delete') return false;
        picker.setItems(picker.items.filter((item) => item !== picker.current));
        return true;
      },
    });
    press('ArrowDown');
    press('Delete');
    expect(rows().map((r) => r.textContent)).toEqual(['Item 0', 'Item 2', 'Item 3']);
    expect(highlighted()).toBe('Item 2');
    press('ArrowDown');
    press('Delete');
    expect(highlighted()).toBe('Item 2');
    expect(press('x').defaultPrevented).toBe(false);
    press('Enter');
    expect(await answer).toBe(2);
  });

  it('closes through the handle with a value or with null', async () => {
    const onCancel = vi.fn();
    const byValue = pickList('Palette', numbered(2), {
      onKey: (event, picker) => (event.key === 'F2' ? (picker.close(7), true) : false),
    });
    press('F2');
    expect(await byValue).toBe(7);
    const byNull = pickList('Palette', numbered(2), {
      onCancel,
      onKey: (_event, picker) => (picker.close(null), true),
    });
    press('q');
    expect(await byNull).toBeNull();
    expect(onCancel).toHaveBeenCalledOnce();
  });
});
