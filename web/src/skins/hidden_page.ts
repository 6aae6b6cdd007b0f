// An imported skin's style text can hide the page, and with it every way back by keys: such a skin gives
// way to the default one, at start and on import. Whether the page shows is asked of the browser's layout;
// a browser that cannot tell is taken to show it.

import type { ToastKind } from '../panels/panel_host';
import { translateText } from '../ui/translate';
import { defaultSkin } from './builtin_skins';
import type { Skins } from './skins';

// The parts without which the keys lead nowhere the user can see.
const PARTS = ['.panel', '.cmdline'];

function hidden(selector: string): boolean {
  const part = document.querySelector(selector);
  if (!(part instanceof HTMLElement) || typeof part.checkVisibility !== 'function') return false;
  return !part.checkVisibility({ opacityProperty: true, visibilityProperty: true });
}

export function keepPageShown(skins: Skins, toast: (text: string, kind?: ToastKind) => void): void {
  const skin = skins.currentSkin();
  if (!skins.isCustom(skin) || !PARTS.some(hidden)) return;
  skins.setSkin(defaultSkin.id);
  toast(translateText('The skin "{name}" hides the page; the default skin is used.', { name: skin.name }), 'error');
}
