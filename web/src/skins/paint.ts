// Paints a skin on the page: its variables on the root element's inline style, its colour scheme, its
// extra style text and the browser's theme colour. Imported skins come from files, so values only ever
// reach the page as single style properties and as the text of one style element, never as markup.

import { baseSkinVars, propertyName, type Skin } from './skin';

const STYLE_ID = 'skin-css';

function skinStyleElement(): HTMLStyleElement {
  const found = document.getElementById(STYLE_ID);
  if (found instanceof HTMLStyleElement) return found;
  const style = document.createElement('style');
  style.id = STYLE_ID;
  document.head.append(style);
  return style;
}

// One entry per property: a later spelling of the same variable (with or without hyphens) wins.
function mergedProperties(skin: Skin): Map<string, string> {
  const merged = new Map<string, string>();
  for (const [name, value] of [...Object.entries(baseSkinVars), ...Object.entries(skin.vars)]) {
    merged.set(propertyName(name), String(value));
  }
  return merged;
}

export function applySkin(skin: Skin): void {
  const root = document.documentElement;
  const previous = Array.from(root.style).filter((name) => name.startsWith('--'));
  for (const name of previous) root.style.removeProperty(name);
  const properties = mergedProperties(skin);
  for (const [name, value] of properties) root.style.setProperty(name, value);
  root.style.setProperty('color-scheme', skin.dark ? 'dark' : 'light');
  root.dataset.skin = skin.id;
  skinStyleElement().textContent = typeof skin.css === 'string' ? skin.css : '';
  document.querySelector('meta[name="theme-color"]')?.setAttribute('content', properties.get('--header') ?? '#000');
}
