// The carets of the page: its own blink by a timer for a while after input, and the browser's stand still then.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CARET_OFF, CARETS_AT_REST, CaretBlink, restCaretsWhenIdle } from '../src/ui/caret_blink';
import { press } from './support/keys';

afterEach(() => vi.useRealTimers());

describe('a caret of the page', () => {
  it('blinks by a timer, stays shown after ten seconds without input, and blinks again when restarted', () => {
    vi.useFakeTimers();
    const line = document.createElement('div');
    const blink = new CaretBlink(line);
    vi.setSystemTime(0);
    blink.restart();
    const seen: boolean[] = [];
    for (let step = 1; step <= 4; step++) {
      vi.advanceTimersByTime(550);
      seen.push(line.classList.contains(CARET_OFF));
    }
    expect(seen).toEqual([true, false, true, false]);
    vi.advanceTimersByTime(10_000);
    expect([line.classList.contains(CARET_OFF), vi.getTimerCount()]).toEqual([false, 0]);
    blink.restart();
    vi.advanceTimersByTime(550);
    expect(line.classList.contains(CARET_OFF)).toBe(true);
  });
});

describe("the browser's carets", () => {
  it('stand still from ten seconds after the last key or click until the next', () => {
    vi.useFakeTimers();
    const root = document.documentElement;
    root.classList.remove(CARETS_AT_REST);
    restCaretsWhenIdle();
    const resting = () => root.classList.contains(CARETS_AT_REST);
    const seen = [resting()];
    vi.advanceTimersByTime(9_000);
    seen.push(resting());
    press('a');
    vi.advanceTimersByTime(9_000);
    seen.push(resting());
    vi.advanceTimersByTime(1_000);
    seen.push(resting());
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    seen.push(resting());
    expect(seen).toEqual([false, false, false, true, false]);
  });
});
