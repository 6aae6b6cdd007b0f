// The window layout inside the page's root: the top bar with the menu bar and its buttons, the two
// panels, and the bottom area with the toast, the command line and the function-key bar.

import type { Skins } from '../skins/skins';
import { createEl } from '../ui/dom';
import { languageFlags } from '../ui/flags';
import { currentLanguage, findLanguage } from '../ui/languages';
import { translateText } from '../ui/translate';
import { skinLabel, themeButton, zoomBox } from './look_controls';
import { followPageSize } from './page_size';
import { topBarIcons } from '../ui/top_icons';
import type { Zoom } from '../ui/zoom';

export interface LayoutParts {
  root: HTMLElement;
  panels: readonly HTMLElement[];
  toast: HTMLElement;
  cmdline: HTMLElement;
  menuBar: HTMLElement;
  fnBar: HTMLElement;
  // runs a command row; the top-bar buttons are rows too
  exec(id: string): Promise<void>;
  // whether the table holds a row: a button comes with its row
  has(id: string): boolean;
  skins: Skins;
  zoom: Zoom;
}

// Top-bar buttons never take the focus: neither by Tab nor by a mouse press.
function topButton(cls: string, title: string, run: () => void, ...content: (Node | string)[]): HTMLButtonElement {
  return createEl(
    'button',
    { cls, attrs: { type: 'button', tabindex: '-1', title }, on: { mousedown: (e) => e.preventDefault(), click: run } },
    ...content,
  );
}

export function buildLayout({ root, panels, toast, cmdline, menuBar, fnBar, exec, has, skins, zoom }: LayoutParts): void {
  const language = findLanguage();
  // On the document's root element, so that dialogs (appended to the body) run right to left too.
  document.documentElement.lang = currentLanguage();
  document.documentElement.classList.toggle('rtl-text', language.rtl);
  const langBtn = topButton(
    'tb-btn lang-btn',
    translateText('Language') + ' (Ctrl+Shift+L)',
    () => void exec('lang'),
    createEl('span', { cls: 'flag', html: languageFlags[language.code] }),
    createEl('span', { cls: 'lang-name', text: language.native }),
  );
  const guideBtn =
    has('guide') &&
    topButton(
      'tb-btn guide-btn',
      translateText('User guide') + ' (Shift+F1)',
      () => void exec('guide'),
      createEl('span', { html: topBarIcons.book }),
      createEl('span', { cls: 'guide-name', text: translateText('Guide') }),
    );
  const infoBtn = topButton('tb-btn icon', translateText('About Quorvastile'), () => void exec('about'), createEl('span', { html: topBarIcons.info }));
  const zoomEl = zoomBox(zoom, topButton, (id) => void exec(id));
  const tools = createEl('span', { cls: 'tb-tools' }, zoomEl, langBtn, guideBtn, infoBtn, themeButton(skins, topButton, (id) => void exec(id)));
  const topbar = createEl(
    'div',
    { cls: 'topbar' },
    createEl('span', { cls: 'brand' }, createEl('span', { cls: 'brand-mark' }), createEl('span', { text: 'Quorvastile' })),
    menuBar,
    skinLabel(skins),
    // one group at the bar's right end; where the bar lacks room for it, it goes to a line of its own
    tools,
  );
  const main = createEl('div', { cls: 'main' }, ...panels);
  const bottom = createEl('div', { cls: 'bottom' }, toast, cmdline, fnBar);
  root.replaceChildren(topbar, main, bottom);
  followPageSize(() => placeZoomBox(zoomEl, tools, cmdline));
}

// A very short page keeps its top bar to one line of menu names, which in some languages leaves no room
// for the zoom box: there it sits at the end of the command line's row.
function placeZoomBox(box: HTMLElement, tools: HTMLElement, cmdline: HTMLElement): void {
  const veryShort = document.documentElement.classList.contains('short-400');
  if (veryShort && box.parentElement === tools) cmdline.after(box);
  else if (!veryShort && box.parentElement !== tools) tools.prepend(box);
}
