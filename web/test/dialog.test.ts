import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buttonBox, confirmBox, messageBox } from '../src/ui/boxes';
import { showDialog } from '../src/ui/dialog';
import { createEl } from '../src/ui/dom';
import { formDialog, promptBox } from '../src/ui/form';
import { modalOpen } from '../src/ui/modal';
import { press, resetPage } from './support/keys';

let app: HTMLElement;

beforeEach(() => {
  app = resetPage();
});

afterEach(() => {
  expect(document.querySelector('.overlay'), 'a dialog was left open').toBeNull();
  expect(modalOpen()).toBe(false);
});

const topDialog = () => {
  const overlays = document.querySelectorAll('.overlay');
  return overlays[overlays.length - 1].querySelector<HTMLElement>('.dialog')!;
};
const buttonsOf = (dialog: HTMLElement) => Array.from(dialog.querySelectorAll<HTMLButtonElement>('.dlg-btns .btn'));

describe('showDialog', () => {
  it('builds title, body and buttons, takes a modal count and focuses the primary button', async () => {
    const body = createEl('p', { text: 'Body' });
    const answer = showDialog('Title <b>', body, {
      cls: 'wide',
      buttons: [
        { label: 'Later', value: 'later' },
        { label: 'Delete', value: 'delete', primary: true, danger: true },
      ],
    });
    const dialog = topDialog();
    expect(dialog.className).toBe('dialog wide');
    expect([dialog.getAttribute('role'), dialog.getAttribute('aria-modal'), dialog.getAttribute('aria-label')]).toEqual(['dialog', 'true', 'Title <b>']);
    expect(dialog.querySelector('.dlg-title')!.textContent).toBe('Title <b>');
    expect(dialog.querySelector('.dlg-body')!.firstChild).toBe(body);
    expect(buttonsOf(dialog).map((b) => b.className)).toEqual(['btn', 'btn primary danger']);
    expect(document.activeElement).toBe(buttonsOf(dialog)[1]);
    expect(modalOpen()).toBe(true);
    buttonsOf(dialog)[0].click();
    expect(await answer).toBe('later');
  });

  it('closes with Esc, and with Enter only when there is a primary button', async () => {
    const noPrimary = showDialog('No primary', createEl('div', { attrs: { tabindex: '0' } }), { buttons: [{ label: 'Yes', value: 1 }] });
    topDialog().querySelector<HTMLElement>('[tabindex="0"]')!.focus();
    press('Enter');
    expect(document.querySelector('.overlay')).not.toBeNull();
    press('Escape');
    expect(await noPrimary).toBeNull();

    const withPrimary = showDialog('Primary', createEl('input'), { buttons: [{ label: 'Go', value: 'go', primary: true }], focus: () => topDialog().querySelector('input') });
    press('Enter');
    expect(await withPrimary).toBe('go');
  });

  it('leaves Enter on a focused button to that button', () => {
    const answer = showDialog('Two', createEl('p'), {
      buttons: [
        { label: 'Yes', value: 'yes', primary: true },
        { label: 'No', value: 'no' },
      ],
    });
    const [, no] = buttonsOf(topDialog());
    no.focus();
    const event = press('Enter');
    expect(event.defaultPrevented).toBe(false);
    expect(document.querySelector('.overlay')).not.toBeNull();
    answer.close(null);
  });

  it('without buttons closes only by Esc, the cross or close', async () => {
    const first = showDialog('Bare', createEl('p', { text: 'x' }), { closeX: true });
    press('Enter');
    press('y');
    expect(document.querySelector('.overlay')).not.toBeNull();
    const cross = topDialog().querySelector<HTMLButtonElement>('.dlg-title.has-x .dlg-x')!;
    expect([cross.textContent, cross.title, cross.getAttribute('aria-label')]).toEqual(['×', 'Close', 'Close']);
    cross.click();
    expect(await first).toBeNull();
    const second = showDialog('Bare', createEl('p'));
    second.close('from outside');
    expect(await second).toBe('from outside');
  });

  it('answers button letters, underlining them only where the label holds them', async () => {
    const answer = showDialog('Letters', createEl('p'), {
      buttons: [
        { label: 'sKip all', value: 'skipAll', key: 'K' },
        { label: 'Cancel', value: 'cancel', key: 'x' },
      ],
    });
    const [skip, cancel] = buttonsOf(topDialog());
    expect(skip.innerHTML).toBe('s<u>K</u>ip all');
    expect(cancel.innerHTML).toBe('Cancel');
    press('k', { ctrlKey: true });
    expect(document.querySelector('.overlay')).not.toBeNull();
    press('X');
    expect(await answer).toBe('cancel');
  });

  it.each([
    ['a Russian layout (the O key types щ)', 'щ', 'KeyO', 'overwrite'],
    ['an Arabic layout (the S key types س)', 'س', 'KeyS', 'skip'],
    ['a French layout (the A key, in the Q place, types a)', 'a', 'KeyQ', 'all'],
  ])('answers button letters on %s', async (_, key, code, expected) => {
    const answer = showDialog('Layouts', createEl('p'), {
      buttons: [
        { label: 'Overwrite', value: 'overwrite', key: 'O' },
        { label: 'Skip', value: 'skip', key: 'S' },
        { label: 'All', value: 'all', key: 'A' },
      ],
    });
    press(key, { code });
    expect(await answer).toBe(expected);
  });

  it('takes only keys pressed once it was shown: earlier presses and the repeats of a key held from before answer nothing', async () => {
    const typedAhead = performance.now();
    const answer = showDialog('Existing files', createEl('p'), {
      buttons: [
        { label: 'Keep both', value: 'rename', primary: true, key: 'k' },
        { label: 'Overwrite', value: 'overwrite', key: 'o' },
        { label: 'Skip', value: 'skip', key: 's' },
      ],
    });
    const early = ['o', 'k', 'Enter', 'Escape'].map((key) => press(key, { at: typedAhead }));
    const held = press('o', { repeat: true });
    expect([...early, held].map((event) => event.defaultPrevented)).toEqual([true, true, true, true, true]);
    expect(document.querySelector('.overlay')).not.toBeNull();
    press('s');
    expect(await answer).toBe('skip');
  });

  it('counts as shown from the frame that paints it: a key pressed in the document before that frame answers nothing', async () => {
    let paint: FrameRequestCallback = () => {};
    const frames = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => ((paint = callback), 1));
    try {
      const answer = showDialog('Delete', createEl('p'), { buttons: [{ label: 'Delete', value: 'yes', key: 'd' }] });
      const early = press('d', { at: performance.now() });
      paint(performance.now());
      expect([early.defaultPrevented, document.querySelector('.overlay') !== null]).toEqual([true, true]);
      press('d', { at: performance.now() });
      expect(await answer).toBe('yes');
    } finally {
      frames.mockRestore();
    }
  });

  it('keeps typed-ahead letters out of a password prompt, and takes those typed once it shows', async () => {
    const typedAhead = performance.now();
    const answer = promptBox('Password', 'Password of "locked.dvx":', '', { password: true });
    const early = [...'secret'].map((key) => press(key, { at: typedAhead }));
    const late = press('x');
    expect([early.every((event) => event.defaultPrevented), late.defaultPrevented]).toEqual([true, false]);
    press('Enter', { at: typedAhead });
    expect(document.querySelector('.overlay')).not.toBeNull();
    press('Enter');
    expect(await answer).toBe('');
  });

  it('keeps Tab inside a dialog that holds nothing visible to focus', () => {
    const hiddenInput = createEl('input', { cls: 'input' });
    hiddenInput.hidden = true;
    const answer = showDialog('Picker', createEl('div', {}, hiddenInput));
    const event = press('Tab');
    expect([event.defaultPrevented, document.activeElement]).toEqual([true, topDialog()]);
    press('Escape');
    return expect(answer).resolves.toBeNull();
  });

  it('lets letters typed into an input go to the input, never to a button', async () => {
    const answer = showDialog('Typing', createEl('input', { cls: 'input' }), {
      buttons: [{ label: 'Overwrite', value: 'o', key: 'o' }],
      focus: () => topDialog().querySelector('input'),
    });
    const event = press('o');
    expect(event.defaultPrevented).toBe(false);
    expect(document.querySelector('.overlay')).not.toBeNull();
    buttonsOf(topDialog())[0].focus();
    press('o');
    expect(await answer).toBe('o');
  });

  it('moves between buttons with Left and Right, wrapping', () => {
    const answer = showDialog('Arrows', createEl('p'), {
      buttons: ['A', 'B', 'C'].map((label) => ({ label, value: label })),
    });
    const buttons = buttonsOf(topDialog());
    buttons[0].focus();
    press('ArrowLeft');
    expect(document.activeElement).toBe(buttons[2]);
    press('ArrowRight');
    expect(document.activeElement).toBe(buttons[0]);
    answer.close(null);
  });

  it('gives the keys option the first say and keeps every key from the page', () => {
    const seen: string[] = [];
    const onPage = (e: KeyboardEvent) => seen.push(e.key);
    document.addEventListener('keydown', onPage);
    const answer = showDialog('Keys', createEl('p'), { keys: (e) => e.key === 'Escape' });
    const handled = press('Escape');
    expect(handled.defaultPrevented).toBe(true);
    expect(document.querySelector('.overlay')).not.toBeNull();
    press('F5');
    expect(seen).toEqual([]);
    document.removeEventListener('keydown', onPage);
    answer.close(null);
  });

  it('fulfils once and lowers the modal count once when closed twice', async () => {
    const below = showDialog('Below', createEl('p'));
    const above = showDialog('Above', createEl('p'), { buttons: [{ label: 'OK', value: 'clicked' }] });
    buttonsOf(topDialog())[0].click();
    above.close('late');
    expect(await above).toBe('clicked');
    expect(modalOpen()).toBe(true);
    below.close(null);
    expect(modalOpen()).toBe(false);
  });

  it('gives the focus back to the opener, or to #app when the opener is gone', async () => {
    const opener = createEl('button', { text: 'open' });
    document.body.append(opener);
    opener.focus();
    const first = showDialog('One', createEl('p'), { buttons: [{ label: 'OK', value: 1, primary: true }] });
    first.close(null);
    await first;
    expect(document.activeElement).toBe(opener);

    opener.focus();
    const second = showDialog('Two', createEl('p'), { buttons: [{ label: 'OK', value: 1, primary: true }] });
    opener.remove();
    second.close(null);
    await second;
    expect(document.activeElement).toBe(app);
  });

  it('stacks: the top dialog takes the keys and hands the focus back to the one below', async () => {
    const input = createEl('input');
    const below = showDialog('Below', input, { focus: () => input, buttons: [{ label: 'Below', value: 'below', key: 'b' }] });
    const above = showDialog('Above', createEl('p'), { buttons: [{ label: 'Above', value: 'above', primary: true }] });
    press('Escape');
    expect(await above).toBeNull();
    expect(document.activeElement).toBe(input);
    expect(document.querySelectorAll('.overlay')).toHaveLength(1);
    below.close(null);
  });

  it('pulls the focus back in when it moves outside the top dialog', () => {
    const answer = showDialog('Trap', createEl('input'), { buttons: [{ label: 'OK', value: 1 }] });
    const first = topDialog().querySelector('input');
    app.focus();
    expect(document.activeElement).toBe(first);
    answer.close(null);
  });

  it('focuses the dialog itself when it holds nothing focusable', () => {
    const answer = showDialog('Nothing', createEl('p', { text: 'plain' }));
    expect(document.activeElement).toBe(topDialog());
    expect(topDialog().tabIndex).toBe(-1);
    answer.close(null);
  });
});

describe('ready-made boxes', () => {
  it('messageBox shows texts as paragraphs and answers true or null', async () => {
    const box = messageBox('Note', ['first', 'second\nline']);
    const dialog = topDialog();
    expect(dialog.classList.contains('wide-ish')).toBe(true);
    expect(Array.from(dialog.querySelectorAll('.msg p')).map((p) => p.textContent)).toEqual(['first', 'second\nline']);
    expect(buttonsOf(dialog).map((b) => b.textContent)).toEqual(['OK']);
    expect(document.activeElement).toBe(buttonsOf(dialog)[0]);
    buttonsOf(dialog)[0].click();
    expect(await box).toBe(true);
    const cancelled = messageBox('Note', 'text');
    press('Escape');
    expect(await cancelled).toBeNull();
  });

  it('confirmBox answers false, never null, when cancelled', async () => {
    const asked = confirmBox('Delete', 'Sure?', 'Delete', true);
    expect(buttonsOf(topDialog()).map((b) => [b.textContent, b.className])).toEqual([
      ['Delete', 'btn primary danger'],
      ['Cancel', 'btn'],
    ]);
    press('Escape');
    expect(await asked).toBe(false);
    const confirmed = confirmBox('Delete', ['Sure?']);
    buttonsOf(topDialog())[0].click();
    expect(await confirmed).toBe(true);
  });

  it('buttonBox answers the chosen value', async () => {
    const chosen = buttonBox('Pick', 'Which?', [
      { label: 'Keep both', value: 'rename', key: 'B' },
      { label: 'Skip', value: 'skip', key: 'S' },
    ]);
    press('b');
    expect(await chosen).toBe('rename');
  });
});

describe('promptBox', () => {
  it('selects the base name of archive.tar.gz and the whole of .profile', async () => {
    for (const [initial, end] of [
      ['archive.tar.gz', 11],
      ['.profile', 8],
    ] as const) {
      const answer = promptBox('Rename', 'New name', initial, { select: 'base' });
      const input = topDialog().querySelector('input')!;
      expect(document.activeElement).toBe(input);
      expect([input.selectionStart, input.selectionEnd]).toEqual([0, end]);
      press('Escape');
      expect(await answer).toBeNull();
    }
  });

  it('answers the typed text, an empty text included, and builds a password input with its hint', async () => {
    const answer = promptBox('Password', 'Wrong password, try again.\nPassword of "a.dvx":', '', { password: true, hint: 'At least 8', ok: 'Open' });
    const dialog = topDialog();
    const input = dialog.querySelector('input')!;
    expect([input.type, input.getAttribute('spellcheck'), input.getAttribute('autocomplete')]).toEqual(['password', 'false', 'off']);
    expect(dialog.querySelector('.lbl')!.textContent).toBe('Wrong password, try again.\nPassword of "a.dvx":');
    expect(dialog.querySelector('.frow .muted')!.textContent).toBe('At least 8');
    expect(buttonsOf(dialog).map((b) => b.textContent)).toEqual(['Open', 'Cancel']);
    press('Enter');
    expect(await answer).toBe('');
  });
});

describe('formDialog', () => {
  const fields = [
    { name: 'format', label: 'Format:', type: 'select', value: 'zip', options: [{ value: 'dvx', label: '.dvx' }, { value: 'zip', label: '.zip' }] },
    { name: 'name', label: 'Archive name:', type: 'text', value: 'photos.zip', select: 'base', hint: 'hint' },
    { name: 'level', label: 'Level', type: 'number', value: 5 },
    { name: 'sub', label: 'Create a sub-folder for each archive', type: 'checkbox', value: true },
  ] as const;

  it('builds one control per field, focuses the first text field and answers the values', async () => {
    const changes: unknown[] = [];
    const answer = formDialog('Pack', 'Pack 2 items', [...fields], { ok: 'Pack', onChange: (values) => changes.push(values) });
    const dialog = topDialog();
    expect(dialog.classList.contains('wide-ish')).toBe(true);
    const form = dialog.querySelector('.form')!;
    expect(form.firstElementChild!.className).toBe('muted intro');
    expect(form.querySelectorAll('.frow')).toHaveLength(3);
    expect(form.querySelector('.row-chk')!.textContent).toBe('Create a sub-folder for each archive');
    const name = form.querySelectorAll('input')[0];
    expect(document.activeElement).toBe(name);
    expect([name.selectionStart, name.selectionEnd]).toEqual([0, 6]);
    expect(changes).toEqual([{ format: 'zip', name: 'photos.zip', level: 5, sub: true }]);

    const level = form.querySelector<HTMLInputElement>('input[type=number]')!;
    level.value = '';
    level.dispatchEvent(new Event('input', { bubbles: true }));
    const sub = form.querySelector<HTMLInputElement>('.chk')!;
    sub.click();
    expect(changes.at(-1)).toEqual({ format: 'zip', name: 'photos.zip', level: 0, sub: false });
    buttonsOf(dialog)[0].click();
    expect(await answer).toEqual({ format: 'zip', name: 'photos.zip', level: 0, sub: false });
  });

  it('confirms with Enter on a drop-down as on a text field, but not while an input method composes', async () => {
    const answer = formDialog('Pack', null, [...fields]);
    const select = topDialog().querySelector('select')!;
    select.focus();
    const composing = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, isComposing: true });
    select.dispatchEvent(composing);
    expect([composing.defaultPrevented, document.querySelector('.overlay') !== null]).toEqual([false, true]);
    expect(press('Enter').defaultPrevented).toBe(true);
    expect(await answer).toEqual({ format: 'zip', name: 'photos.zip', level: 5, sub: true });
  });

  it('answers null when cancelled', async () => {
    const answer = formDialog('Pack', null, [...fields]);
    expect(topDialog().querySelector('.intro')).toBeNull();
    buttonsOf(topDialog())[1].click();
    expect(await answer).toBeNull();
  });
});
