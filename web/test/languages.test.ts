import { afterEach, describe, expect, it, vi } from 'vitest';
import { languageFlags } from '../src/ui/flags';
import { chooseLanguage, currentLanguage, findLanguage, languageList, switchLanguage } from '../src/ui/languages';

afterEach(() => {
  vi.restoreAllMocks();
  vi.resetModules();
  localStorage.clear();
});

describe('choice of the language', () => {
  it.each([
    ['stored ru wins over a French browser', 'ru', ['fr-FR'], 'ru'],
    ['an unsupported stored code falls to the browser list', 'de', ['de-DE', 'fr-FR'], 'fr'],
    ['no supported browser language gives English', 'de', ['de-DE'], 'en'],
    ['an empty browser list gives English', '', [], 'en'],
    ['regional variants choose their language', '', ['pt-BR'], 'pt'],
    ['upper case and script tags are cut to two letters', '', ['ZH-tw'], 'zh'],
    ['a stored value that is no text is ignored', 5, ['ar-EG'], 'ar'],
  ])('%s', (_case, stored, browser, expected) => {
    expect(chooseLanguage(stored, () => browser)).toBe(expected);
  });

  it('gives English when the browser languages cannot be read', () => {
    expect(
      chooseLanguage('', () => {
        throw new Error('no navigator');
      }),
    ).toBe('en');
  });

  it('is made once at load from the stored setting and the browser list', async () => {
    localStorage.setItem('tolbrenix.lang', '"xx"');
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['de-DE', 'es-MX']);
    const fresh = await import('../src/ui/languages');
    expect(fresh.currentLanguage()).toBe('es');
    expect(fresh.findLanguage().native).toBe('Español');
    localStorage.setItem('tolbrenix.lang', '"ru"');
    expect(fresh.currentLanguage()).toBe('es');
  });
});

describe('language list', () => {
  it('has the ten languages in picker order, only Arabic right to left', () => {
    expect(languageList.map((l) => l.code)).toEqual(['en', 'zh', 'hi', 'es', 'fr', 'ar', 'bn', 'pt', 'ru', 'id']);
    expect(languageList.filter((l) => l.rtl).map((l) => l.code)).toEqual(['ar']);
  });

  it('finds a row by code, the current one without a code, and English for an unknown code', () => {
    expect(findLanguage('id')).toEqual({ code: 'id', name: 'Indonesian', native: 'Bahasa Indonesia', rtl: false });
    expect(findLanguage('xx').code).toBe('en');
    expect(findLanguage().code).toBe(currentLanguage());
  });

  it('has one hidden, stretched 30 x 20 flag per language', () => {
    expect(Object.keys(languageFlags).sort()).toEqual(languageList.map((l) => l.code).sort());
    for (const markup of Object.values(languageFlags)) {
      const svg = new DOMParser().parseFromString(markup, 'image/svg+xml').documentElement;
      expect(svg.getAttribute('class')).toBe('flag');
      expect(svg.getAttribute('viewBox')).toBe('0 0 30 20');
      expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual(['21', '14']);
      expect(svg.getAttribute('preserveAspectRatio')).toBe('none');
      expect(svg.getAttribute('aria-hidden')).toBe('true');
    }
  });

  it('draws stripes by weight with a seam overlap and stars from the top point', () => {
    const rects = (code: string) =>
      Array.from(new DOMParser().parseFromString(languageFlags[code], 'image/svg+xml').querySelectorAll('rect')).map((r) => [
        r.getAttribute('y'),
        r.getAttribute('height'),
      ]);
    expect(rects('es')).toEqual([
      ['0', '5.05'],
      ['5', '10.05'],
      ['15', '5.05'],
    ]);
    const star = new DOMParser().parseFromString(languageFlags.zh, 'image/svg+xml').querySelector('polygon')!;
    const points = star.getAttribute('points')!.split(' ');
    expect(points).toHaveLength(10);
    expect(points[0]).toBe('6.00,2.40');
    expect(points[5]).toBe('6.00,7.44');
  });
});

describe('switchLanguage', () => {
  it('does nothing for the current language', () => {
    const reload = vi.fn();
    switchLanguage(currentLanguage(), reload);
    expect(reload).not.toHaveBeenCalled();
    expect(localStorage.getItem('tolbrenix.lang')).toBeNull();
  });

  it('stores another language before reloading', () => {
    const reload = vi.fn(() => expect(localStorage.getItem('tolbrenix.lang')).toBe('"ar"'));
    switchLanguage('ar', reload);
    expect(reload).toHaveBeenCalledOnce();
  });
});
