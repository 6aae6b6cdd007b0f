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

const LRI = '\u2066';
const FSI = '\u2068';
const PDI = '\u2069';

describe('translateText in a right-to-left language', () => {
  const arabic = {
    '{n} bytes': '{n} بايت',
    'Copied: {path}': 'نُسخ: {path}',
    '{verb}: {n} items': '{verb}: {n} عناصر',
    'Import skin (.json)': 'استيراد سمة (.json)',
    'Pattern (e.g. *.jpg; img??.png):': 'النمط (مثل *.jpg; img??.png):',
    'Waiting for the other .dvx operation to finish...': 'في انتظار انتهاء عملية .dvx الأخرى...',
    'anything else': 'أي شيء آخر: xdg-open readme.txt، xdg-open .',
  };

  // Names, paths and figures read left to right; the page's own words (a verb, a count with its noun)
  // take the direction of their first letter.
  it.each([
    ['a figure', '{n} bytes', { n: 5 }, `${LRI}5${PDI} بايت`],
    ['a path', 'Copied: {path}', { path: '/home/ann/a.txt' }, `نُسخ: ${LRI}/home/ann/a.txt${PDI}`],
    ['a verb beside a figure', '{verb}: {n} items', { verb: 'نسخ', n: 3 }, `${FSI}نسخ${PDI}: ${LRI}3${PDI} عناصر`],
    ['an empty value, which needs no isolate', 'Copied: {path}', { path: '' }, 'نُسخ: '],
  ])('isolates %s', async (_case, key, params, expected) => {
    const { translateText: t } = await translatorIn('ar', { ar: arabic });
    expect(t(key, params)).toBe(expected);
  });

  // A file name or extension written into the text reads left to right: ".json" keeps its dot in front.
  it.each([
    ['an extension in brackets', 'Import skin (.json)', `استيراد سمة (${LRI}.json${PDI})`],
    ['name patterns, each on its own', 'Pattern (e.g. *.jpg; img??.png):', `النمط (مثل ${LRI}*.jpg${PDI}; ${LRI}img??.png${PDI}):`],
    ['an extension between words, not the dots that end the text', 'Waiting for the other .dvx operation to finish...', `في انتظار انتهاء عملية ${LRI}.dvx${PDI} الأخرى...`],
    ['a file name, not a dot alone', 'anything else', `أي شيء آخر: xdg-open ${LRI}readme.txt${PDI}، xdg-open .`],
  ])('isolates %s', async (_case, key, expected) => {
    const { translateText: t } = await translatorIn('ar', { ar: arabic });
    expect(t(key)).toBe(expected);
  });

  it('leaves a left-to-right language without isolates', async () => {
    const { translateText: t } = await translatorIn('fr', { fr: { 'Import skin (.json)': 'Importer un thème (.json)', 'Copied: {path}': 'Copié : {path}' } });
    expect(t('Import skin (.json)')).toBe('Importer un thème (.json)');
    expect(t('Copied: {path}', { path: '/home/ann' })).toBe('Copié : /home/ann');
  });
});
