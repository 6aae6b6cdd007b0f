import { afterEach, describe, expect, it, vi } from 'vitest';
import { getSetting, resetSettings, setSetting } from '../src/ui/settings';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('settings store', () => {
  it('round-trips JSON values under the prefix and returns a fresh copy on every read', () => {
    setSetting('panels', { left: { mount: 'C', path: ['home'] } });
    expect(localStorage.getItem('tolbrenix.panels')).toBe('{"left":{"mount":"C","path":["home"]}}');
    const first = getSetting<{ left: { path: string[] } } | null>('panels', null)!;
    first.left.path.push('changed');
    expect(getSetting('panels', null)).toEqual({ left: { mount: 'C', path: ['home'] } });
  });

  it('reads a missing item or a text that is not JSON as the default', () => {
    expect(getSetting('zoom', 1)).toBe(1);
    localStorage.setItem('tolbrenix.zoom', '{not json');
    expect(getSetting('zoom', 1)).toBe(1);
  });

  it('keeps a stored null instead of the default', () => {
    setSetting('renameUndo', null);
    expect(localStorage.getItem('tolbrenix.renameUndo')).toBe('null');
    expect(getSetting('renameUndo', { pairs: [] })).toBeNull();
  });

  it('survives a storage that throws: defaults on read, nothing raised on write or reset', () => {
    setSetting('skin', 'harbor');
    const refuse = () => {
      throw new DOMException('storage disabled', 'SecurityError');
    };
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refuse);
    vi.spyOn(Storage.prototype, 'key').mockImplementation(refuse);
    expect(getSetting('skin', 'talvern')).toBe('talvern');
    expect(() => setSetting('skin', 'nord')).not.toThrow();
    expect(() => resetSettings()).not.toThrow();
    vi.restoreAllMocks();
    expect(getSetting('skin', 'talvern')).toBe('harbor');
  });

  it('survives a page where local storage itself cannot be reached', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(getSetting('showHidden', false)).toBe(false);
    expect(() => setSetting('showHidden', true)).not.toThrow();
    expect(() => resetSettings()).not.toThrow();
  });

  it('resets only its own items, however many there are', () => {
    for (const key of ['lang', 'skin', 'zoom', 'hotlist', 'keymap'] as const) setSetting(key, 'x');
    localStorage.setItem('other.app', '1');
    localStorage.setItem('tolbrenix', 'no dot, not ours');
    resetSettings();
    expect(Object.keys(localStorage).sort()).toEqual(['other.app', 'tolbrenix']);
  });
});
