// Skin files: JSON objects with "id", "name", "dark", "vars" and "css", as exported from the current
// skin and imported as custom skins. Values are style texts and are not checked here: they only ever
// reach the page as style properties and style-element text.

import type { Skin, SkinVars } from './skin';

// Plain colours of an imported skin must not be covered by the default skin's pictures.
const COVERED_BY = { bg: 'app-bg', panel: 'panel-bg', dialog: 'dialog-bg' } as const;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function setsVar(vars: Record<string, unknown>, name: string): boolean {
  return Object.hasOwn(vars, name) || Object.hasOwn(vars, '--' + name);
}

export function idFromName(name: string): string {
  return 'custom-' + name.toLowerCase().replace(/[^a-z0-9]+/g, '-');
}

// A text that is no JSON throws the parser's error; JSON without a "vars" object throws the page's own.
export function parseSkinFile(text: string, defaultVars: Readonly<SkinVars>): Skin {
  const data: unknown = JSON.parse(text);
  if (!isObject(data) || !isObject(data.vars)) throw new Error('Skin JSON needs a "vars" object.');
  const imported = data.vars;
  const name = data.name === undefined ? 'Custom skin' : String(data.name);
  const id = data.id === undefined ? idFromName(name) : String(data.id);
  const covered = new Set<string>(Object.entries(COVERED_BY).filter(([plain]) => setsVar(imported, plain)).map(([, picture]) => picture));
  const kept = Object.entries(defaultVars).filter(([key]) => !covered.has(key));
  // Built from entries, so a key such as "__proto__" stays an ordinary variable name.
  const vars: SkinVars = Object.fromEntries([...kept, ...Object.entries(imported).map(([key, value]) => [key, String(value)])]);
  const skin: Skin = { id, name, dark: data.dark !== false, vars };
  if (typeof data.css === 'string') skin.css = data.css;
  return skin;
}

export function exportFileName(skin: Skin): string {
  return skin.id + '.skin.json';
}

export function skinFileText(skin: Skin): string {
  const file = { id: skin.id + '-copy', name: skin.name + ' copy', dark: skin.dark, vars: skin.vars, css: skin.css ?? '' };
  return JSON.stringify(file, null, 2);
}
