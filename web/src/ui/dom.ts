// The page's one element builder. Texts always become text nodes, shown as the page shows text (names
// that are not UTF-8 with U+FFFD); `html` takes only the page's own constant markup (icons, flags), never a
// name, path, error or imported text.

import { shownText } from './shown_text';

export type ElListeners = { [K in keyof HTMLElementEventMap]?: (event: HTMLElementEventMap[K]) => void };

export interface ElOptions {
  cls?: string;
  text?: string;
  html?: string;
  attrs?: Record<string, string>;
  on?: ElListeners;
}

// Absent children and false are skipped, so optional parts can be written inline.
export type ElChild = Node | string | null | undefined | false;

export function createEl<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  options: ElOptions = {},
  ...children: (ElChild | readonly ElChild[])[]
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (options.cls !== undefined) el.className = options.cls;
  if (options.text !== undefined) el.textContent = shownText(options.text);
  if (options.html !== undefined) el.innerHTML = options.html;
  for (const [name, value] of Object.entries(options.attrs ?? {})) el.setAttribute(name, value);
  for (const [type, listener] of Object.entries(options.on ?? {})) el.addEventListener(type, listener as EventListener);
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    el.append(typeof child === 'string' ? document.createTextNode(shownText(child)) : child);
  }
  return el;
}
