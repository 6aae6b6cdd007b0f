// @vitest-environment node
// The web app's service worker, run on a fake worker scope: it takes over at once, answers the page's
// own GET requests from the network first and from its cache offline, and leaves every other request
// to the browser.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';

const source = readFileSync(join(__dirname, '..', 'public', 'sw.js'), 'utf8');

interface FetchEventFake {
  request: Request;
  respondWith(answer: Promise<Response>): void;
}

function loadWorker(origin: string) {
  const listeners = new Map<string, (event: never) => void>();
  const caches = new Map<string, Map<string, Response>>();
  const scope = {
    location: new URL('/app/sw.js', origin),
    addEventListener: (type: string, listener: (event: never) => void) => listeners.set(type, listener),
    skipWaiting: vi.fn(async () => {}),
    clients: { claim: vi.fn(async () => {}) },
  };
  const cacheStorage = {
    open: async (name: string) => {
      const entries = caches.get(name) ?? new Map<string, Response>();
      caches.set(name, entries);
      return {
        put: async (request: Request, response: Response) => void entries.set(request.url, response),
        match: async (request: Request) => entries.get(request.url),
      };
    },
  };
  const network = { answer: async (_request: Request): Promise<Response> => new Response('network') };
  new Function('self', 'caches', 'fetch', source)(scope, cacheStorage, (request: Request) => network.answer(request));

  // The answer the worker gives, or null when it leaves the request to the browser.
  const fetchEvent = (request: Request): Promise<Response> | null => {
    let answer: Promise<Response> | null = null;
    const event: FetchEventFake = { request, respondWith: (given) => void (answer = given) };
    listeners.get('fetch')!(event as never);
    return answer;
  };
  return { listeners, caches, scope, network, fetchEvent };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the service worker', () => {
  it('skips waiting when installed and claims the open pages when activated', async () => {
    const worker = loadWorker('http://127.0.0.1:8000');
    worker.listeners.get('install')!({} as never);
    let claimed: Promise<unknown> | undefined;
    worker.listeners.get('activate')!({ waitUntil: (work: Promise<unknown>) => (claimed = work) } as never);
    await claimed;
    expect([worker.scope.skipWaiting.mock.calls.length, worker.scope.clients.claim.mock.calls.length]).toEqual([1, 1]);
  });

  it('answers from the network and keeps a copy under "quorvastile-v2", also of an error status', async () => {
    const worker = loadWorker('http://127.0.0.1:8000');
    worker.network.answer = async (request) => new Response(request.url.endsWith('gone') ? 'missing' : 'fresh', { status: request.url.endsWith('gone') ? 404 : 200 });
    const fresh = await worker.fetchEvent(new Request('http://127.0.0.1:8000/app/'))!;
    const gone = await worker.fetchEvent(new Request('http://127.0.0.1:8000/app/gone'))!;
    await settle();
    expect([await fresh.text(), gone.status]).toEqual(['fresh', 404]);
    expect([...worker.caches.keys()]).toEqual(['quorvastile-v2']);
    expect([...worker.caches.get('quorvastile-v2')!.keys()]).toEqual(['http://127.0.0.1:8000/app/', 'http://127.0.0.1:8000/app/gone']);
  });

  it('answers from the cache when the network fails, and fails like the network when nothing is kept', async () => {
    const worker = loadWorker('http://127.0.0.1:8000');
    await worker.fetchEvent(new Request('http://127.0.0.1:8000/app/'));
    await settle();
    worker.network.answer = async () => {
      throw new TypeError('Failed to fetch');
    };
    expect(await (await worker.fetchEvent(new Request('http://127.0.0.1:8000/app/'))!).text()).toBe('network');
    await expect(worker.fetchEvent(new Request('http://127.0.0.1:8000/app/never'))!).rejects.toThrow('Failed to fetch');
  });

  it.each([
    ['a POST', 'http://127.0.0.1:8000', new Request('http://127.0.0.1:8000/app/x', { method: 'POST', body: 'a' })],
    ['another origin', 'http://127.0.0.1:8000', new Request('http://127.0.0.2:8000/app/')],
    ['another port that the origin is a prefix of', 'http://127.0.0.1:800', new Request('http://127.0.0.1:8000/app/')],
    ['a host that the origin is a prefix of', 'https://app.example', new Request('https://app.example.other.net/')],
  ])('leaves %s to the browser', (_name, origin, request) => {
    expect(loadWorker(origin).fetchEvent(request)).toBeNull();
  });
});
