// Keys pressed while the page starts: held without their browser action, then handled in order, each after the
// command of the one before has ended or a window of its own has taken the keyboard.
import { describe, expect, it } from 'vitest';
import { HeldKeys } from '../src/app/held_keys';

const key = (name: string) => new KeyboardEvent('keydown', { key: name, cancelable: true });

describe('HeldKeys', () => {
  it('holds keys until released, then handles them in order, each once the command of the one before has ended', async () => {
    const keys = new HeldKeys();
    const [enter, down, late] = [key('Enter'), key('ArrowDown'), key('End')];
    expect([keys.hold(enter), keys.hold(down), enter.defaultPrevented]).toEqual([true, true, true]);
    const handled: string[] = [];
    let endCommand!: () => void;
    const released = keys.release((event) => {
      handled.push(event.key);
      return event.key === 'Enter' ? new Promise<void>((resolve) => (endCommand = resolve)) : undefined;
    }, () => false);
    await new Promise((resolve) => setTimeout(resolve, 60));
    // a key pressed meanwhile waits behind the held ones
    expect([handled, keys.hold(late)]).toEqual([['Enter'], true]);
    endCommand();
    await released;
    expect([handled, keys.hold(key('Home'))]).toEqual([['Enter', 'ArrowDown', 'End'], false]);
  });

  it('goes on once a window of its own takes the keyboard, though its command has not ended', async () => {
    const keys = new HeldKeys();
    keys.hold(key('F5'));
    keys.hold(key('Escape'));
    const handled: string[] = [];
    let windowShown = false;
    await keys.release((event) => {
      handled.push(event.key);
      if (event.key !== 'F5') return undefined;
      setTimeout(() => (windowShown = true), 30);
      return new Promise<void>(() => {});
    }, () => windowShown);
    expect(handled).toEqual(['F5', 'Escape']);
  });
});
