// The filterable list picker used for every choice from a list (drives, hotlist, skins, languages,
// search results, the palette, presets). Resolves with the chosen item's value, or null.

import { createEl } from './dom';
import { showDialog, type DialogButton } from './dialog';
import { comboFromEvent } from './key_combo';
import { translateText } from './translate';
import { textDirection } from './languages';

export interface PickItem<T> {
  label: string;
  hint?: string;
  value: T;
  // Page-owned SVG markup only.
  icon?: string;
}

export interface PickerHandle<T> {
  readonly items: readonly PickItem<T>[];
  // keepCursor (the default): the cursor stays on the same value, or at its place when that is gone.
  setItems(items: readonly PickItem<T>[], keepCursor?: boolean): void;
  readonly current: PickItem<T> | undefined;
  close(value: T | null): void;
}

export interface PickOptions<T> {
  placeholder?: string;
  noFilter?: boolean;
  // the labels are texts in the page's language (command titles), not names
  textLabels?: boolean;
  start?: number;
  help?: string;
  stayOpen?: { ok: string; cancel: string };
  onHighlight?: (item: PickItem<T>) => void;
  onKey?: (event: KeyboardEvent, picker: PickerHandle<T>) => boolean;
  onCancel?: () => void;
  // Called once the picker shows, with its handle (for items that arrive later).
  onOpen?: (picker: PickerHandle<T>) => void;
}

const PAGE_ROWS = 8;

// What the dialog closes with: a chosen value, the OK button of a stay-open picker, or null.
type Outcome<T> = { chosen: T } | typeof OK | null;
const OK: unique symbol = Symbol('ok');

export async function pickList<T>(title: string, items: readonly PickItem<T>[], options: PickOptions<T> = {}): Promise<T | null> {
  let all = items;
  let shown: readonly PickItem<T>[] = [];
  let cursor = options.start ?? 0;

  const filter = createEl('input', {
    cls: 'input pick-in',
    attrs: {
      type: 'text',
      placeholder: options.placeholder ?? translateText('Type to filter...'),
      spellcheck: 'false',
      autocomplete: 'off',
    },
  });
  filter.hidden = options.noFilter === true;
  const list = createEl('div', { cls: 'pick-list', attrs: { role: 'listbox' } });
  const body = createEl(
    'div',
    { cls: 'picker' },
    filter,
    list,
    options.help !== undefined && createEl('div', { cls: 'muted pick-help', text: options.help, attrs: { dir: textDirection() } }),
  );

  const clampCursor = () => {
    cursor = shown.length === 0 ? 0 : Math.max(0, Math.min(cursor, shown.length - 1));
  };

  const refilter = () => {
    const text = filter.value.trim().toLowerCase();
    shown = text === '' ? all : all.filter((item) => `${item.label} ${item.hint ?? ''}`.toLowerCase().includes(text));
    clampCursor();
  };

  const draw = () => {
    list.replaceChildren();
    if (shown.length === 0) {
      list.append(createEl('div', { cls: 'muted pick-empty', text: translateText('Nothing matches.'), attrs: { dir: textDirection() } }));
      return;
    }
    const rows = shown.map((item, index) =>
      createEl(
        'div',
        {
          cls: index === cursor ? 'pick-row on' : 'pick-row',
          attrs: { role: 'option', 'aria-selected': String(index === cursor) },
          on: {
            // Keeps the focus in the filter box, where the picker's keys arrive.
            mousedown: (event) => event.preventDefault(),
            click: () => {
              if (!options.stayOpen) return dialog.close({ chosen: item.value });
              cursor = index;
              draw();
            },
          },
        },
        item.icon !== undefined && createEl('span', { cls: 'pick-icon', html: item.icon }),
        createEl('span', { cls: 'pick-label', text: item.label, attrs: options.textLabels ? { dir: textDirection() } : {} }),
        item.hint !== undefined && createEl('span', { cls: 'pick-hint', text: item.hint }),
      ),
    );
    list.append(...rows);
    rows[cursor].scrollIntoView?.({ block: 'nearest' });
    options.onHighlight?.(shown[cursor]);
  };

  const moveTo = (index: number) => {
    if (shown.length === 0) return;
    cursor = index;
    draw();
  };

  const handle: PickerHandle<T> = {
    get items() {
      return all;
    },
    setItems(next, keepCursor = true) {
      const value = shown[cursor]?.value;
      all = next;
      refilter();
      const at = keepCursor ? shown.findIndex((item) => item.value === value) : 0;
      if (at >= 0) cursor = at;
      clampCursor();
      draw();
    },
    get current() {
      return shown[cursor];
    },
    close(value) {
      dialog.close(value === null ? null : { chosen: value });
    },
  };

  // Home and End belong to the filter box where there is one; without it they go to the first and last row.
  const keys = (event: KeyboardEvent): boolean => {
    const last = shown.length - 1;
    const rowEnds = options.noFilter === true ? ['Home', 'End', 'Ctrl+Home', 'Ctrl+End'] : ['Ctrl+Home', 'Ctrl+End'];
    const combo = comboFromEvent(event);
    if (rowEnds.includes(combo)) {
      moveTo(combo.endsWith('Home') ? 0 : last);
      return true;
    }
    switch (combo) {
      case 'Down':
        moveTo(cursor >= last ? 0 : cursor + 1);
        return true;
      case 'Up':
        moveTo(cursor <= 0 ? last : cursor - 1);
        return true;
      case 'PageDown':
        moveTo(Math.min(cursor + PAGE_ROWS, last));
        return true;
      case 'PageUp':
        moveTo(Math.max(cursor - PAGE_ROWS, 0));
        return true;
      case 'Enter':
        if (shown.length > 0) dialog.close({ chosen: shown[cursor].value });
        return true;
      case 'Esc':
        return false;
      default:
        return options.onKey?.(event, handle) ?? false;
    }
  };

  const buttons: DialogButton<Outcome<T>>[] = options.stayOpen
    ? [
        { label: options.stayOpen.ok, value: OK, primary: true },
        { label: options.stayOpen.cancel, value: null },
      ]
    : [];
  refilter();
  const dialog = showDialog<Outcome<T>>(title, body, {
    cls: 'picker-dlg',
    closeX: options.stayOpen !== undefined,
    buttons,
    keys,
    focus: () => filter,
  });
  filter.addEventListener('input', () => {
    cursor = 0;
    refilter();
    draw();
  });
  draw();
  options.onOpen?.(handle);

  const outcome = await dialog;
  if (outcome === OK) return shown.length > 0 ? shown[cursor].value : null;
  if (outcome !== null) return outcome.chosen;
  options.onCancel?.();
  return null;
}
