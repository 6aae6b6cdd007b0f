// The ten page languages. The language is chosen once, when this module loads, and a switch stores
// the new choice and reloads the page, so no view is ever re-translated in place.

import { getSetting, setSetting } from './settings';

export interface LanguageInfo {
  code: string;
  name: string;
  native: string;
  rtl: boolean;
}

export const languageList: readonly LanguageInfo[] = [
  { code: 'en', name: 'English', native: 'English', rtl: false },
  { code: 'zh', name: 'Chinese', native: '中文', rtl: false },
  { code: 'hi', name: 'Hindi', native: 'हिन्दी', rtl: false },
  { code: 'es', name: 'Spanish', native: 'Español', rtl: false },
  { code: 'fr', name: 'French', native: 'Français', rtl: false },
  { code: 'ar', name: 'Arabic', native: 'العربية', rtl: true },
  { code: 'bn', name: 'Bengali', native: 'বাংলা', rtl: false },
  { code: 'pt', name: 'Portuguese', native: 'Português', rtl: false },
  { code: 'ru', name: 'Russian', native: 'Русский', rtl: false },
  { code: 'id', name: 'Indonesian', native: 'Bahasa Indonesia', rtl: false },
];

function isLanguage(code: unknown): code is string {
  return typeof code === 'string' && languageList.some((l) => l.code === code);
}

function browserLanguages(): readonly string[] {
  if (navigator.languages && navigator.languages.length > 0) return navigator.languages;
  return navigator.language ? [navigator.language] : [];
}

// The stored choice, else the first preferred browser language we speak (pt-BR gives pt), else English.
export function chooseLanguage(stored: unknown, preferred: () => readonly string[]): string {
  if (isLanguage(stored)) return stored;
  try {
    for (const entry of preferred()) {
      const code = entry.toLowerCase().slice(0, 2);
      if (isLanguage(code)) return code;
    }
  } catch {
    // A browser that cannot tell its languages gets English.
  }
  return 'en';
}

const current = chooseLanguage(getSetting('lang', ''), browserLanguages);

export function currentLanguage(): string {
  return current;
}

export function findLanguage(code: string = current): LanguageInfo {
  return languageList.find((l) => l.code === code) ?? languageList[0];
}

export function switchLanguage(code: string, reload: () => void = () => location.reload()): void {
  if (code === current) return;
  setSetting('lang', code);
  reload();
}

// The direction of running text in the page's language, for the `dir` of elements that show it.
export function textDirection(): 'rtl' | 'ltr' {
  return findLanguage().rtl ? 'rtl' : 'ltr';
}
