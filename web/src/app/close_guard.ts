// Closing asks first while the editor holds unsaved text, and is immediate otherwise. In the desktop window the
// shell hands a close request to the page only while the page listens for it, which it does while there is
// unsaved text; the page then asks the editor's question and closes the window itself. In a browser, leaving the
// page (closing the tab, reloading) asks the browser's own question meanwhile.

import type { Bridge } from '../shell/bridge';
import { shellBridge } from '../shell/bridge';
import { closeWindowAsked, holdsUnsavedText, onUnsavedChange } from '../viewer/unsaved_text';

function guardWindow(bridge: Bridge): void {
  // Listening starts and stops in the order the text changes, one step after the other.
  let stopping: Promise<(() => Promise<void>) | null> = Promise.resolve(null);
  onUnsavedChange((unsaved) => {
    stopping = stopping.then(async (stop) => {
      if (unsaved && !stop) return bridge.onCloseRequest(() => void closeWindowAsked(bridge)).catch(() => null);
      if (!unsaved && stop) await stop();
      return unsaved ? stop : null;
    });
  });
}

function guardTab(): void {
  window.addEventListener('beforeunload', (event) => {
    if (holdsUnsavedText()) event.preventDefault();
  });
}

export function guardClosing(bridge = shellBridge()): void {
  if (bridge?.transport === 'window') guardWindow(bridge);
  else guardTab();
}
