// Browser mode installs as a web app that starts offline after one visit: its service worker keeps
// the last answer to every request of the page. The desktop program serves the page itself and needs
// none, and a page opened from a local file cannot have one.

import { isDesktop } from '../fs/core_calls';

// Requests made by script may have been posts; the worker keeps only gets, so they are not repeated.
const SCRIPT_REQUESTS = new Set(['fetch', 'xmlhttprequest', 'beacon']);

// The same-origin files this load fetched before the worker was there to keep them.
function ownResources(): string[] {
  const loaded = performance
    .getEntriesByType('resource')
    .filter((entry) => !SCRIPT_REQUESTS.has((entry as PerformanceResourceTiming).initiatorType))
    .map((entry) => entry.name);
  return [location.href, ...loaded].filter((url) => new URL(url).origin === location.origin);
}

// A first visit fetched everything before the worker took over, so nothing reached its cache: ask
// for the same files once more, now through the worker.
function keepThisLoadOnceControlled(): void {
  const worker = navigator.serviceWorker;
  worker.addEventListener(
    'controllerchange',
    () => {
      for (const url of ownResources()) fetch(url).catch(() => {});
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
