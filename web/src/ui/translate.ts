// Every user-visible text is written in English where it is used; that text is the key of the
// translation tables. Placeholders such as {name} are filled after translation.

import { currentLanguage } from './languages';
import { translationTables } from './lang/tables';

export type TextParams = Readonly<Record<string, unknown>>;

const PLACEHOLDER = /\{(\w+)\}/g;

function lookUp(key: string): string {
  const language = currentLanguage();
  if (language === 'en') return key;
  const text = translationTables[language]?.[key];
  return text ? text : key;
}

// One pass over the text, so a value that itself looks like a placeholder is left as it is.
function fill(text: string, params: TextParams): string {
  return text.replace(PLACEHOLDER, (whole, word: string) =>
    Object.hasOwn(params, word) ? String(params[word]) : whole,
  );
}

export function translateText(key: string, params?: TextParams): string {
  const text = lookUp(key);
  return params ? fill(text, params) : text;
}

export function pluralText(singular: string, plural: string, n: number, params?: TextParams): string {
  return translateText(n === 1 ? singular : plural, { ...params, n });
}
