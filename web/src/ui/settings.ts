// The page's settings: JSON values in the origin's local storage under "tolbrenix.". No cache and no
// events: every read goes to storage and returns a fresh copy. Storage failures never reach the caller.

const PREFIX = 'tolbrenix.';

export type SettingKey =
  | 'lang'
  | 'skin'
  | 'customSkins'
  | 'zoom'
  | 'showHidden'
  | 'panels'
  | 'hotlist'
  | 'cmdHistory'
  | 'seeded'
  | 'keymap'
  | 'dvxLevel'
  | 'renameUndo'
  | 'renameLast'
  | 'renamePresets';

// A stored JSON null comes back as null, not as the default: the owner stored it on purpose.
export function getSetting<T>(key: SettingKey, fallback: T): T | null {
  try {
    const text = localStorage.getItem(PREFIX + key);
    if (text === null) return fallback;
    return JSON.parse(text) as T | null;
  } catch {
    return fallback;
  }
}

// Whether the value was stored. A full or disabled storage loses it; the page keeps working with what it
// has in memory, and an owner that must not lose a value says so.
export function setSetting(key: SettingKey, value: unknown): boolean {
  try {
    localStorage.setItem(PREFIX + key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

// Removes only the page's own items; other items of the origin stay.
export function resetSettings(): void {
  try {
    const ours: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key !== null && key.startsWith(PREFIX)) ours.push(key);
    }
    for (const key of ours) localStorage.removeItem(key);
  } catch {
    // The reset is followed by a reload; whatever could not be removed is read again as stored.
  }
}

// The settings as a feature receives them: the stored ones in the page, a plain map in tests.
export interface Settings {
  get<T>(key: SettingKey, fallback: T): T | null;
  set(key: SettingKey, value: unknown): boolean;
  reset(): void;
}

export const storedSettings: Settings = { get: getSetting, set: setSetting, reset: resetSettings };
