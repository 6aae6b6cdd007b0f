// Keys typed while the page cannot take them (it starts, or a window a key opened gets ready): held without their
// browser action, then handed on in order, each to whatever has the keyboard when its turn comes: the page's
// handler once the command of the one before has ended or given the keyboard to a window, else that window,
// which judges each key by the moment it was pressed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HeldKeys, type KeyReceivers } from '../src/app/held_keys';
import { confirmBox } from '../src/ui/boxes';
import { promptBox } from '../src/ui/form';
import { holdKeys } from '../src/ui/keys_wait';
import { modalOpen } from '../src/ui/modal';
import { pressedAt } from '../src/ui/typed_ahead';
import { resetPage } from './support/keys';

// A key as the user presses it now, on the clock the page compares key times with.
function typed(key: string): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true });
  Object.defineProperty(event, 'timeStamp', { value: performance.now() });
  return event;
}

const typedAll = (keys: readonly string[]) => keys.map(typed);

// The page's side: each key it takes is written down; `commands` starts what a key runs.
function receivers(handled: string[], commands: Record<string, () => Promise<unknown>> = {}): KeyReceivers {
  return {
    page: (event) => {
      handled.push(event.key);
      const command = commands[event.key];
      return command ? command().then(() => {}) : undefined;
    },
    pageHasKeyboard: () => !modalOpen(),
    keysTaken: () => modalOpen(),
  };
}

let ready: () => void;
beforeEach(() => {
  resetPage();
  ready = holdKeys();
});
afterEach(() => ready());

describe('HeldKeys', () => {
  it('holds keys while the page waits, then gives them to the page in order, each once the command of the one before has ended', async () => {
    const handled: string[] = [];
    let endCommand!: () => void;
    const keys = new HeldKeys(receivers(handled, { Enter: () => new Promise<void>((resolve) => (endCommand = resolve)) }));
    const [enter, down] = typedAll(['Enter', 'ArrowDown']);
    expect([keys.hold(enter), keys.hold(down), enter.defaultPrevented]).toEqual([true, true, true]);
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(handled).toEqual([]);
    ready();
    await vi.waitFor(() => expect(handled).toEqual(['Enter']));
    // a key pressed meanwhile waits behind the held ones
    expect(keys.hold(typed('End'))).toBe(true);
    endCommand();
    await vi.waitFor(() => expect(handled).toEqual(['Enter', 'ArrowDown', 'End']));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(keys.hold(typed('Home'))).toBe(false);
  });

  it.each([
    ['a prompt for a new name takes the name typed ahead and Enter', true, 'nd0'],
    ['a question answers no key pressed before it was shown', false, 'still asking'],
  ])('hands the keys after the one that opened a dialog to that dialog: %s', async (_, prompt, answer) => {
    const handled: string[] = [];
    let asked: Promise<unknown> = Promise.resolve();
    const open = () => (asked = prompt ? promptBox('New folder', 'Folder name:', '', { typedAhead: true }) : confirmBox('Delete', 'Delete 1 item?'));
    const keys = new HeldKeys(receivers(handled, { F7: open }));
    for (const event of typedAll(['F7', ...'nd0', 'Enter'])) keys.hold(event);
    ready();
    await new Promise((resolve) => setTimeout(resolve, 150));
    const outcome = await Promise.race([asked, Promise.resolve('still asking')]);
    expect([handled, outcome]).toEqual([['F7'], answer]);
    document.querySelector<HTMLElement>('.overlay .btn:last-child')?.click();
  });

  it('types held keys into the focused field of the window that has the keyboard, each copy carrying the time of its press', async () => {
    const field = document.createElement('textarea');
    document.body.append(field);
    field.value = 'xheld';
    field.focus();
    field.setSelectionRange(0, 0);
    const times: number[] = [];
    field.addEventListener('keydown', (event) => times.push(pressedAt(event)));
    const keys = new HeldKeys({ ...receivers([]), pageHasKeyboard: () => false });
    const held = typedAll(['Delete', 'n', 'e', 'x', 'Backspace', 'w', ' ', 'Home']);
    for (const event of held) keys.hold(event);
    ready();
    await vi.waitFor(() => expect(times).toHaveLength(held.length));
    expect([field.value, times]).toEqual(['new held', held.map((event) => event.timeStamp)]);
  });
});
