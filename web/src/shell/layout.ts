// The window layout: top bar, the two panels, and the bottom area with the toast.

import { createEl } from '../ui/dom';
import { languageFlags } from '../ui/flags';
import { currentLanguage, findLanguage } from '../ui/languages';
import { translateText } from '../ui/translate';
import type { App } from './app';
import { infoIcon } from './top_icons';

export interface Layout {
  parts: HTMLElement[];
  toast: HTMLElement;
}

// Top-bar buttons never take the focus: neither by Tab nor by a mouse press.
function topButton(cls: string, title: string, run: () => void, ...content: (Node | string)[]): HTMLButtonElement {
  return createEl(
    'button',
    { cls, attrs: { type: 'button', tabindex: '-1', title }, on: { mousedown: (e) => e.preventDefault(), click: run } },
    ...content,
  );
}

export function buildLayout(app: App): Layout {
  const language = findLanguage();
  document.documentElement.lang = currentLanguage();
  app.root.classList.toggle('rtl-text', language.rtl);
  const langBtn = topButton(
    'tb-btn lang-btn',
    translateText('Language') + ' (Ctrl+Shift+L)',
    () => void app.exec('lang'),
    createEl('span', { cls: 'flag', html: languageFlags[language.code] }),
    createEl('span', { cls: 'lang-name', text: language.native }),
  );
  const infoBtn = topButton('tb-btn icon', translateText('About Quorvastile'), () => void app.exec('about'), createEl('span', { html: infoIcon }));
  const topbar = createEl(
    'div',
    { cls: 'topbar' },
    createEl('span', { cls: 'brand' }, createEl('span', { cls: 'brand-mark' }), createEl('span', { text: 'Quorvastile' })),
    createEl('span', { cls: 'grow' }),
    langBtn,
    infoBtn,
  );
  const main = createEl('div', { cls: 'main' }, app.left.el, app.right.el);
  const toast = createEl('div', { cls: 'toast', attrs: { role: 'status' } });
  const bottom = createEl('div', { cls: 'bottom' }, toast);
  return { parts: [topbar, main, bottom], toast };
}
