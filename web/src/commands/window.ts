// Rows for the window as a whole: full screen and quitting.

import { shellBridge } from '../shell/bridge';
import { translateText } from '../ui/translate';
import { closeWindowAsked } from '../viewer/unsaved_text';
import type { CommandRow } from './command';

interface KeyboardLock {
  lock?(): Promise<void>;
  unlock?(): void;
}

// Full screen with the keyboard locked, so that combos the browser keeps for itself reach the page.
export const fullscreen: CommandRow = {
  id: 'fullscreen', title: 'Full screen (captures more shortcuts)', menu: 'Show', keys: ['Ctrl+Shift+F'],
  run: async () => {
    const keyboard = (navigator as Navigator & { keyboard?: KeyboardLock }).keyboard;
    if (document.fullscreenElement) {
      keyboard?.unlock?.();
      await document.exitFullscreen();
      return;
    }
    await document.documentElement.requestFullscreen();
    await keyboard?.lock?.().catch(() => {});
  },
};

// A browser tab cannot close itself, also not the one the loopback server serves; the desktop window can, once
// the editor's unsaved text was saved or let go.
export const quit: CommandRow = {
  id: 'app.quit', title: 'Quit', menu: 'Files', keys: ['Alt+X'],
  run: async (ctx) => {
    ctx.panelPlaces.persistPanels();
    const bridge = shellBridge();
    if (bridge?.transport === 'window') await closeWindowAsked(bridge);
    else ctx.toast(translateText('Close this browser tab or window to exit.'));
  },
};
