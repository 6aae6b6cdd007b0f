// The service worker of the installable web app: network first, so the page always runs its newest
// version while online; the last answer to each same-origin GET is kept, so offline the page starts
// from what its last visit loaded.

const CACHE_NAME = 'quorvastile-v2';

self.addEventListener('install', () => {
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

// Compared by origin, never by a prefix of the address: "https://host.example" is a prefix of
// "https://host.example.other.net/".
function isOwnGet(request) {
  return request.method === 'GET' && new URL(request.url).origin === self.location.origin;
}

async function fromCache(request) {
  const cache = await caches.open(CACHE_NAME);
  return cache.match(request);
}

async function networkFirst(request) {
  try {
    const response = await fetch(request);
    const copy = response.clone();
    // The answer does not wait for the cache, and a copy the cache refuses is simply not kept.
    caches.open(CACHE_NAME).then((cache) => cache.put(request, copy)).catch(() => {});
    return response;
  } catch (failure) {
    const cached = await fromCache(request).catch(() => undefined);
    if (cached) return cached;
    throw failure;
  }
}

self.addEventListener('fetch', (event) => {
  if (!isOwnGet(event.request)) return;
  event.respondWith(networkFirst(event.request));
});
