// Browser mode installs as a web app that starts offline after one visit: its service worker keeps
// the last answer to every request of the page. The desktop program serves the page itself and needs
// none, and a page opened from a local file cannot have one.

import { isDesktop } from '../fs/core_calls';

export function registerServiceWorker(): void {
  if (isDesktop() || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
  // Without the worker the page only loses its offline start.
  navigator.serviceWorker.register('./sw.js').catch(() => {});
}
