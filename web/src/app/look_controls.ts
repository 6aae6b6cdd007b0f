// The top bar's controls of the look: the skin label, the zoom box and the bright / dark button. Each
// follows its state through a listener, so every way of changing the skin or the zoom updates them.

import { isDesktop } from '../fs/core_calls';
import type { Skins } from '../skins/skins';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';
import { topBarIcons } from '../ui/top_icons';
import { zoomLabel, type Zoom } from '../ui/zoom';

export type TopButton = (cls: string, title: string, run: () => void, ...content: (Node | string)[]) => HTMLButtonElement;

export function skinLabel(skins: Skins): HTMLElement {
  const desktop = isDesktop();
  const title = desktop ? 'Desktop app: all drives of this computer' : 'Browser mode: sandbox and attached folders only';
  const label = createEl('span', { cls: 'skin-label muted', attrs: { title: translateText(title) } });
  const refresh = () => {
    const name = skins.currentSkin().name;
    label.textContent = desktop ? name : `${translateText('browser sandbox')}  ·  ${name}`;
  };
  refresh();
  skins.onSkinChange(refresh);
  return label;
}

export function themeButton(skins: Skins, button: TopButton, exec: (id: string) => void): HTMLButtonElement {
  const el = button('tb-btn icon', '', () => exec('theme.toggle'));
  const refresh = () => {
    const dark = skins.currentSkin().dark;
    el.replaceChildren(createEl('span', { html: dark ? topBarIcons.sun : topBarIcons.moon }));
    el.title = translateText(dark ? 'Bright colours' : 'Dark blue (default)') + ' (Ctrl+Shift+B)';
  };
  refresh();
  skins.onSkinChange(refresh);
  return el;
}

export function zoomBox(zoom: Zoom, button: TopButton, exec: (id: string) => void): HTMLElement {
  const out = button('zoom-btn', translateText('Zoom out') + ' (Ctrl+-)', () => exec('zoom.out'), '\u2212');
  const percent = button('zoom-pct', translateText('Reset zoom') + ' (Ctrl+0)', () => exec('zoom.reset'));
  const into = button('zoom-btn', translateText('Zoom in') + ' (Ctrl++)', () => exec('zoom.in'), '+');
  const box = createEl('span', { cls: 'tb-zoom', attrs: { role: 'group', 'aria-label': translateText('Zoom') } }, out, percent, into);
  const refresh = (factor: number) => {
    percent.textContent = zoomLabel(factor);
    box.classList.toggle('zoomed', factor !== 1);
  };
  refresh(zoom.factor);
  zoom.onZoomChange(refresh);
  return box;
}
