import { describe, expect, it } from 'vitest';
import { languageList } from '../src/ui/languages';
import { NameOrder } from '../src/panels/name_order';

// A small generator, so a failure can be replayed.
function randomNames(seed: number, count: number): string[] {
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const pieces = ['a', 'B', 'z', 'Z', 'é', '0', '00', '7', '10', '9', '123', '.', '-', '_', ' ', '~', '(', 'ab', 'file', 'File', 'x1', 'ß', 'Ж', '中'];
  const ascii = () => String.fromCharCode(0x20 + Math.floor(next() * 95));
  return Array.from({ length: count }, () => {
    let name = '';
    const length = 1 + Math.floor(next() * 6);
    for (let i = 0; i < length; i++) name += next() < 0.7 ? pieces[Math.floor(next() * pieces.length)] : ascii();
    return name;
  });
}

describe('NameOrder', () => {
  it.each(languageList.map((l) => l.code))('orders every pair as the collator of %s does', (code) => {
    const order = new NameOrder(code);
    const names = randomNames(code.charCodeAt(0) * 31 + code.charCodeAt(1), 1500);
    const keys = names.map((n) => order.key(n));
    const wrong: string[] = [];
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j += 7) {
        const expected = Math.sign(order.collator.compare(names[i], names[j]));
        if (Math.sign(order.compareKeyed(names[i], keys[i], names[j], keys[j])) !== expected) wrong.push(`${names[i]} | ${names[j]}`);
      }
    }
    expect(wrong.slice(0, 10)).toEqual([]);
    expect(keys.filter((k) => k !== null).length).toBeGreaterThan(300);
  });

  it('ignores case and accents, compares numbers by value, and gives keys only to printable ASCII', () => {
    const order = new NameOrder('en');
    const sorted = ['file10', 'File2', 'file1', 'FILE01', 'résumé', 'resume', 'a-b', 'a b', 'a.b', 'a'].sort((a, b) =>
      order.compareKeyed(a, order.key(a), b, order.key(b)),
    );
    expect(sorted).toEqual(['a', 'a b', 'a-b', 'a.b', 'file1', 'FILE01', 'File2', 'file10', 'résumé', 'resume']);
    expect([order.key('résumé'), order.key('tab\there')]).toEqual([null, null]);
    expect(order.key('README')).toBe(order.key('readme'));
  });
});
