// The one modal primitive: a dialog over a dimming overlay that takes the keys pressed once it is shown (from the
// frame that paints it), keeps the focus inside itself, answers button letters and fulfils a promise once with the user's choice
// (null for Esc or the cross). Dialogs may stack; only the topmost takes input.

import { createEl } from './dom';
import { engineEditKey } from './engine_edit_keys';
import { holdModal } from './modal';
import { KeysSinceShown } from './keys_since_shown';
import { latinKey } from './physical_key';
import { translateText } from './translate';

export interface DialogButton<T = unknown> {
  label: string;
  value: T;
  primary?: boolean;
  danger?: boolean;
  key?: string;
}

export interface DialogOptions<T = unknown> {
  buttons?: readonly DialogButton<T>[];
  cls?: string;
  closeX?: boolean;
  // Runs before the dialog's own keys; true means the key is handled.
  keys?: (event: KeyboardEvent, close: (value: T | null) => void) => boolean;
  focus?: () => HTMLElement | null | undefined;
  // Asked before a choice other than Esc or the cross closes the dialog: false keeps it open as it is,
  // for the body to say what is wrong.
  accepts?: (value: T) => boolean;
  // Opened empty by the user's own key for a name only the user can give (a new folder's): it answers nothing
  // the user has not typed, so the keys typed after that key are for it, however early they come.
  typedAhead?: boolean;
}

export type DialogPromise<T> = Promise<T | null> & { close(value: T | null): void };

// An element taken out of the tab order with tabindex -1 stays out of the dialog's order too, and so does a
// control that does not apply now.
const FOCUSABLE = ['input:not(:disabled)', 'button:not(:disabled)', 'textarea:not(:disabled)', 'select:not(:disabled)', '[tabindex]']
  .map((s) => `${s}:not([tabindex="-1"])`)
  .join(', ');

function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE));
}

function isVisible(el: HTMLElement): boolean {
  return el.getClientRects().length > 0;
}

function buttonLabel(label: string, key: string | undefined): (Node | string)[] {
  const at = key ? label.toLowerCase().indexOf(key.toLowerCase()) : -1;
  if (at < 0) return [label];
  return [label.slice(0, at), createEl('u', { text: label.charAt(at) }), label.slice(at + 1)];
}

// Enter in these belongs to the element itself (a focused button presses itself). On a drop-down it
// confirms, as on a text field: some browsers would open the list instead.
function ownsEnter(el: Element | null): boolean {
  return el instanceof HTMLButtonElement || el instanceof HTMLTextAreaElement;
}

const LINE_STEP = 40;

// Where a scroll key takes a box that scrolls: one line, one page less a line, or either end.
function scrolledTo(box: HTMLElement, key: string): number | null {
  const page = Math.max(LINE_STEP, box.clientHeight - LINE_STEP);
  const offsets: Readonly<Record<string, number>> = {
    ArrowUp: box.scrollTop - LINE_STEP,
    ArrowDown: box.scrollTop + LINE_STEP,
    PageUp: box.scrollTop - page,
    PageDown: box.scrollTop + page,
    Home: 0,
    End: box.scrollHeight,
  };
  return Object.hasOwn(offsets, key) ? offsets[key] : null;
}

function typesText(el: Element | null): boolean {
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
}

const UNSELECTABLE_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'range', 'color']);

function selectAllText(el: Element | null): void {
  if (el instanceof HTMLInputElement && !UNSELECTABLE_INPUTS.has(el.type)) el.select();
}

export function showDialog<T>(title: string, body: HTMLElement, options: DialogOptions<T> = {}): DialogPromise<T> {
  const opener = document.activeElement;
  const buttons = options.buttons ?? [];
  let resolve!: (value: T | null) => void;
  const promise = new Promise<T | null>((r) => (resolve = r));
  let closed = false;

  const buttonEls = buttons.map((b) => {
    const cls = 'btn' + (b.primary ? ' primary' : '') + (b.danger ? ' danger' : '');
    return createEl(
      'button',
      { cls, attrs: { type: 'button' }, on: { click: () => close(b.value) } },
      buttonLabel(b.label, b.key),
    );
  });

  const closeLabel = translateText('Close');
  const titleBar = options.closeX
    ? createEl(
        'div',
        { cls: 'dlg-title has-x' },
        createEl('span', { cls: 'dlg-title-text', text: title }),
        createEl('button', {
          cls: 'dlg-x',
          text: '×',
          attrs: { type: 'button', title: closeLabel, 'aria-label': closeLabel },
          on: { click: () => close(null) },
        }),
      )
    : createEl('div', { cls: 'dlg-title', text: title });

  const bodyBox = createEl('div', { cls: 'dlg-body' }, body);
  const dialog = createEl(
    'div',
    {
      cls: options.cls ? `dialog ${options.cls}` : 'dialog',
      attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-label': title },
    },
    titleBar,
    bodyBox,
    buttonEls.length > 0 && createEl('div', { cls: 'dlg-btns' }, buttonEls),
  );
  const overlay = createEl('div', { cls: 'overlay' }, dialog);

  const isTopmost = () => {
    const overlays = document.querySelectorAll('.overlay');
    return overlays[overlays.length - 1] === overlay;
  };

  // With nothing focusable in view (a picker without its filter line) the dialog itself holds the focus.
  const holdFocus = () => {
    dialog.tabIndex = -1;
    dialog.focus();
  };

  const trapFocus = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof Node) || dialog.contains(target) || !isTopmost()) return;
    for (const el of focusableIn(dialog)) {
      el.focus();
      if (document.activeElement === el) return;
    }
    holdFocus();
  };

  // Tab never leaves the dialog: the keys would go with the focus, and the dialog would stay open deaf.
  const moveFocus = (event: KeyboardEvent): void => {
    const visible = focusableIn(dialog).filter(isVisible);
    if (visible.length === 0) return holdFocus();
    const at = visible.indexOf(document.activeElement as HTMLElement);
    const step = event.shiftKey ? -1 : 1;
    const next = at < 0 ? (step > 0 ? 0 : visible.length - 1) : (at + step + visible.length) % visible.length;
    visible[next].focus();
  };

  let keys: KeysSinceShown;

  const onKey = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (!options.typedAhead && !keys.takesDown(event)) {
      event.preventDefault();
      return;
    }
    // an input method's keys (Enter takes its candidate) belong to it
    if (event.isComposing || event.keyCode === 229) return;
    const focused = document.activeElement;
    if (options.keys?.(event, close)) {
      event.preventDefault();
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      close(null);
      return;
    }
    if (event.key === 'Enter') {
      const primary = buttons.find((b) => b.primary);
      if (primary && !ownsEnter(focused)) {
        event.preventDefault();
        close(primary.value);
      }
      return;
    }
    const onButton = buttonEls.indexOf(focused as HTMLButtonElement);
    if ((event.key === 'ArrowLeft' || event.key === 'ArrowRight') && onButton >= 0) {
      event.preventDefault();
      const step = event.key === 'ArrowLeft' ? -1 : 1;
      buttonEls[(onButton + step + buttonEls.length) % buttonEls.length].focus();
      return;
    }
    if (event.key === 'Tab') {
      event.preventDefault();
      moveFocus(event);
      return;
    }
    // From a button, which has no use for them, the scroll keys scroll a long body.
    const scrollTo = onButton >= 0 || focused === dialog ? scrolledTo(bodyBox, event.key) : null;
    if (scrollTo !== null && bodyBox.scrollHeight > bodyBox.clientHeight) {
      event.preventDefault();
      bodyBox.scrollTop = scrollTo;
      return;
    }
    if (buttons.length === 0 || event.ctrlKey || event.altKey || event.metaKey || typesText(focused)) return;
    const pressed = latinKey(event);
    const chosen = pressed && buttons.find((b) => b.key !== undefined && b.key.toUpperCase() === pressed);
    if (chosen) {
      event.preventDefault();
      close(chosen.value);
    }
  };

  // Other key events must not reach the page's handlers either, nor act here for a press made before.
  const onKeyUp = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (!options.typedAhead && !keys.takesUp(event)) event.preventDefault();
  };
  const takeKey = (event: KeyboardEvent) => {
    onKey(event);
    engineEditKey(event);
  };
  overlay.addEventListener('keydown', takeKey);
  overlay.addEventListener('keyup', onKeyUp);
  overlay.addEventListener('keypress', (event) => event.stopPropagation());
  // A press on the dimmed area would otherwise move the focus out of the dialog, and with it the keys.
  overlay.addEventListener('mousedown', (event) => {
    if (event.target === overlay) event.preventDefault();
  });
  // So would a press on the dialog's text or on a button that is off (Start with names flagged), which leaves
  // the focus nowhere: it goes back where it was, or to the first control there is. A key that comes before
  // that is the dialog's all the same.
  let lastFocused: Element | null = null;
  dialog.addEventListener('focusin', (event) => (lastFocused = event.target as Element));
  const focusLost = () => !closed && isTopmost() && (document.activeElement === null || document.activeElement === document.body);
  const refocus = () => {
    if (lastFocused instanceof HTMLElement && dialog.contains(lastFocused)) lastFocused.focus();
    if (dialog.contains(document.activeElement)) return;
    const first = focusableIn(dialog).find(isVisible);
    if (first) first.focus();
    else holdFocus();
  };
  dialog.addEventListener('focusout', (event) => {
    if (event.relatedTarget !== null) return;
    setTimeout(() => {
      if (focusLost()) refocus();
    });
  });
  const strayKey = (event: KeyboardEvent) => {
    if (!focusLost() || (event.target instanceof Node && overlay.contains(event.target))) return;
    refocus();
    takeKey(event);
  };
  document.addEventListener('keydown', strayKey, true);

  const release = holdModal();
  document.body.append(overlay);
  keys = new KeysSinceShown();
  document.addEventListener('focus', trapFocus, true);

  function close(value: T | null): void {
    if (closed) return;
    if (value !== null && options.accepts && !options.accepts(value)) return;
    closed = true;
    release();
    overlay.remove();
    document.removeEventListener('focus', trapFocus, true);
    document.removeEventListener('keydown', strayKey, true);
    const back =
      opener instanceof HTMLElement && opener !== document.body && opener.isConnected
        ? opener
        : document.getElementById('app');
    back?.focus();
    resolve(value);
  }

  const first =
    options.focus?.() ?? buttonEls[buttons.findIndex((b) => b.primary)] ?? focusableIn(dialog)[0] ?? dialog;
  first.focus();
  if (!dialog.contains(document.activeElement)) holdFocus();
  selectAllText(document.activeElement);

  return Object.assign(promise, { close });
}
