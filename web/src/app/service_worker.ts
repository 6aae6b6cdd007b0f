// Browser mode installs as a web app that starts offline after one visit: its service worker keeps
// the last answer to every request of the page. The desktop program serves the page itself and needs
// none, and a page opened from a local file cannot have one.

import { isDesktop } from '../fs/core_calls';

// Requests made by script may have been posts; the worker keeps only gets, so they are not repeated.
const SCRIPT_REQUESTS = new Set(['fetch', 'xmlhttprequest', 'beacon']);

// A file this load fetched itself (not by script, which may have posted), from its own origin.
function isOwnFile(entry: PerformanceEntry): boolean {
  return !SCRIPT_REQUESTS.has((entry as PerformanceResourceTiming).initiatorType) && new URL(entry.name).origin === location.origin;
}

// A first visit fetched its files before the worker was there to keep them, so none reached its cache: each
// is asked for once more through the worker, those loaded when it takes over at once, and those still on their
// way then (an icon or a font may finish later) as they finish.
function keepThisLoadOnceControlled(): void {
  navigator.serviceWorker.addEventListener(
    'controllerchange',
    () => {
      const controlledAt = performance.now();
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) if (entry.startTime < controlledAt && isOwnFile(entry)) fetch(entry.name).catch(() => {});
      }).observe({ type: 'resource' });
      const loaded = performance.getEntriesByType('resource').filter(isOwnFile);
      for (const url of [location.href, ...loaded.map((entry) => entry.name)]) fetch(url).catch(() => {});
    },
    { once: true },
  );
}

export function registerServiceWorker(): void {
  if (isDesktop() || !('serviceWorker' in navigator) || location.protocol === 'file:') return;
  if (!navigator.serviceWorker.controller) keepThisLoadOnceControlled();
  // Without the worker the page only loses its offline start.
  navigator.serviceWorker.register('./sw.js').catch(() => {});
}
