// Where the editor works out the characters of a long line to lie: tab stops, wide characters, joining marks,
// and the kept places of a line that spans many of them.
import { describe, expect, it } from 'vitest';
import { LineMetrics } from '../src/viewer/line_metrics';

// Without a layout engine the widths are the fallback ones: 8 for a character, 16 for a wide one, tabs every 32.
const metrics = new LineMetrics();

describe('LineMetrics', () => {
  it.each([
    ['plain characters', 'abc', 3, 24],
    ['a tab to the next stop', 'a\tb', 2, 32],
    ['a tab right before a stop goes to the one after', `${'a'.repeat(3)}\t`, 4, 32],
    ['a tab closer than half a blank to its stop skips it', `${'a'.repeat(3)}\u200b\t`, 5, 32],
    ['a wide character', '\u4e2da', 2, 24],
    ['a combining accent takes no room', 'e\u0301x', 3, 16],
    ['an emoji, a pair of UTF-16 units', '\u{1f600}a', 3, 24],
  ])('%s', (_, text, ch, x) => {
    expect(metrics.x(text, ch)).toBe(x);
    expect(metrics.chAt(text, x)).toBe(ch);
  });

  it('keeps the places of a line of many thousand characters, tabs and wide ones among them', () => {
    const text = Array.from({ length: 3000 }, (_, i) => (i % 97 === 0 ? '\t' : i % 31 === 0 ? '\u4e2d' : 'x')).join('');
    let x = 0;
    for (let i = 0; i < text.length; i++) x = text[i] === '\t' ? (Math.floor(x / 32) + 1) * 32 : x + (text[i] === 'x' ? 8 : 16);
    expect([metrics.x(text, 2500), metrics.width(text)]).toEqual([metrics.x(text.slice(0, 2500), 2500), x]);
    expect(metrics.chAt(text, metrics.x(text, 2047))).toBe(2047);
  });
});
