// Whether the page can start workers.

// Test environments have no real workers, even where they pretend to.
export function workersAvailable(): boolean {
  return typeof Worker !== 'undefined' && !navigator.userAgent.includes('jsdom');
}
