// The page's one element builder. Text is always inserted as text nodes; `html` is only for the
// page's own constant markup.

export interface ElOptions {
  cls?: string;
  attrs?: Record<string, string>;
  html?: string;
}

export type ElChild = Node | string;

export function createEl<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  options: ElOptions = {},
  children: readonly ElChild[] = [],
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (options.cls) el.className = options.cls;
  for (const [name, value] of Object.entries(options.attrs ?? {})) el.setAttribute(name, value);
  if (options.html !== undefined) el.innerHTML = options.html;
  for (const child of children) el.append(typeof child === 'string' ? document.createTextNode(child) : child);
  return el;
}
