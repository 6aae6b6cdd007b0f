import { afterEach, describe, expect, it, vi } from 'vitest';
import { pluralText, translateText } from '../src/ui/translate';

afterEach(() => {
  vi.doUnmock('../src/ui/lang/tables');
  vi.resetModules();
  localStorage.clear();
});

// The translator of a page whose stored language is `code`, over the given tables.
async function translatorIn(code: string, tables: Record<string, Record<string, string>>) {
  localStorage.setItem('tolbrenix.lang', JSON.stringify(code));
  vi.resetModules();
  vi.doMock('../src/ui/lang/tables', () => ({ translationTables: tables }));
  return import('../src/ui/translate');
}

describe('translateText in English', () => {
  it.each([
    ['fills a placeholder', '{n} bytes', { n: 5 }, '5 bytes'],
    ['keeps braces without parameters', '{n} bytes', undefined, '{n} bytes'],
    ['keeps a placeholder whose word is not a parameter', '{done} / {total} items', { done: 3 }, '3 / {total} items'],
    ['does not scan a filled value again', '"{name}" already exists.', { name: '{n}', n: 7 }, '"{n}" already exists.'],
    ['fills every occurrence and turns values into text', '{a}{a} {b}', { a: 'x', b: false }, 'xx false'],
    ['leaves braces around other characters alone', '{not a word} {n}', { n: 1 }, '{not a word} 1'],
    ['does not take inherited properties for parameters', '{constructor}', {}, '{constructor}'],
    ['shows an unknown key as it is', 'Not a key of the tables', undefined, 'Not a key of the tables'],
  ])('%s', (_case, key, params, expected) => {
    expect(translateText(key, params)).toBe(expected);
  });

  it('never reads a table', async () => {
    const table = new Proxy({}, { get: () => expect.unreachable('English read a table') });
    const { translateText: inEnglish } = await translatorIn('en', { ru: table });
    expect(inEnglish('Copy')).toBe('Copy');
  });
});

describe('pluralText', () => {
  it.each([
    [0, '0 items copied to clipboard.'],
    [1, '1 item copied to clipboard.'],
    [2, '2 items copied to clipboard.'],
  ])('with n = %i', (n, expected) => {
    expect(pluralText('{n} item copied to clipboard.', '{n} items copied to clipboard.', n)).toBe(expected);
  });

  it('passes the other parameters and overrides a given n', () => {
    expect(pluralText('{verb}: {n} item', '{verb}: {n} items', 3, { verb: 'Copy', n: 99 })).toBe('Copy: 3 items');
  });
});

describe('translateText in another language', () => {
  it('takes the table text and fills it, and shows the key for an empty or missing text', async () => {
    const { translateText: t, pluralText: plural } = await translatorIn('ru', {
      ru: { '{n} bytes': '{n} байт', Copy: '', '{n} item cut.': 'вырезан {n} элемент.', '{n} items cut.': 'вырезано {n}.' },
    });
    expect(t('{n} bytes', { n: 5 })).toBe('5 байт');
    expect(t('{n} bytes')).toBe('{n} байт');
    expect(t('Copy')).toBe('Copy');
    expect(t('Move')).toBe('Move');
    expect(plural('{n} item cut.', '{n} items cut.', 1)).toBe('вырезан 1 элемент.');
    expect(plural('{n} item cut.', '{n} items cut.', 0)).toBe('вырезано 0.');
  });

  it('shows English for a language whose table is still empty', async () => {
    const { translateText: t } = await translatorIn('zh', { zh: {} });
    expect(t('Cancelled')).toBe('Cancelled');
  });
});
