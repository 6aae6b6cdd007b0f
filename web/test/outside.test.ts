// What leaves the page: web addresses (the core's default browser on the desktop, a tab without an
// opener in a browser), the guide's links through the guide row, and the service worker, registered
// in browser mode only.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openUrl } from '../src/help/open_url';
import { registerServiceWorker } from '../src/app/service_worker';
import { setBridge } from '../src/shell/bridge';
import { FakeBridge } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { coreFailure } from '../src/shell/core_failure';

afterEach(() => {
  setBridge(undefined);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('openUrl', () => {
  it('asks the core on the desktop and rejects with its text', async () => {
    const bridge = new FakeBridge({ sys_open_url: (args) => ((args as { url: string }).url.startsWith('https:') ? null : Promise.reject(coreFailure('notAWebLink'))) });
    setBridge(bridge);
    await openUrl('https://x.example/');
    await expect(openUrl('mailto:a@x.example')).rejects.toMatchObject({ kind: 'notAWebLink' });
    expect(bridge.calls).toEqual([
      { command: 'sys_open_url', args: { url: 'https://x.example/' } },
      { command: 'sys_open_url', args: { url: 'mailto:a@x.example' } },
    ]);
  });

  it('opens a new tab without an opener in a browser', async () => {
    setBridge(null);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openUrl('https://x.example/');
    expect(open.mock.calls).toEqual([['https://x.example/', '_blank', 'noopener']]);
  });
});

describe('the guide row', () => {
  it('opens the guide on Shift+F1 and shows a link that fails as an error toast', async () => {
    setBridge(new FakeBridge({ sys_open_url: () => Promise.reject(coreFailure('cannotOpen', { target: 'https://x.example/', reason: { kind: 'notFound' } })) }));
    const ctx = new FakeContext();
    expect(ctx.keyBindings.commandFor('Shift+F1')).toBe('guide');
    const closed = ctx.run('guide');
    const content = document.querySelector<HTMLElement>('.guide-dlg .guide-content')!;
    const link = document.createElement('a');
    link.href = 'https://x.example/';
    content.append(link);
    link.click();
    await vi.waitFor(() => expect(ctx.toasts).toEqual([['Cannot open https://x.example/: Not found', 'error']]));
    document.querySelector<HTMLButtonElement>('.guide-dlg .btn.primary')!.click();
    await closed;
    expect(document.querySelector('.guide-dlg')).toBeNull();
  });
});

describe('registerServiceWorker', () => {
  const stubWorkers = (register: (url: string) => Promise<unknown>, controller: object | null = null) => {
    const calls: string[] = [];
    const serviceWorker = Object.assign(new EventTarget(), { controller, register: (url: string) => (calls.push(url), register(url)) });
    vi.stubGlobal('navigator', { ...navigator, serviceWorker });
    return calls;
  };
  const stubLoad = () => {
    const own = location.origin + '/assets/';
    const entries = [
      { name: own + 'index.js', initiatorType: 'script' },
      { name: own + 'font.woff2', initiatorType: 'css' },
      { name: own + 'posted', initiatorType: 'fetch' },
      { name: 'https://elsewhere.example/x.js', initiatorType: 'script' },
    ];
    vi.spyOn(performance, 'getEntriesByType').mockReturnValue(entries as unknown as PerformanceEntryList);
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => (fetched.push(url), new Response('')));
    return fetched;
  };

  it('registers ./sw.js in a browser and ignores a refusal', async () => {
    setBridge(null);
    const calls = stubWorkers(() => Promise.reject(new Error('refused')));
    registerServiceWorker();
    await Promise.resolve();
    expect(calls).toEqual(['./sw.js']);
  });

  it('asks once more for the page and the files it loaded when its first worker takes control', async () => {
    setBridge(null);
    const fetched = stubLoad();
    stubWorkers(async () => null);
    registerServiceWorker();
    expect(fetched).toEqual([]);
    navigator.serviceWorker.dispatchEvent(new Event('controllerchange'));
    navigator.serviceWorker.dispatchEvent(new Event('controllerchange'));
    const own = location.origin + '/assets/';
    expect(fetched).toEqual([location.href, own + 'index.js', own + 'font.woff2']);
  });

  it('asks for nothing again when a worker already controlled the load', () => {
    setBridge(null);
    const fetched = stubLoad();
    stubWorkers(async () => null, {});
    registerServiceWorker();
    navigator.serviceWorker.dispatchEvent(new Event('controllerchange'));
    expect(fetched).toEqual([]);
  });

  it('registers nothing on the desktop, from a local file, or where the browser has no workers', () => {
    setBridge(new FakeBridge());
    const calls = stubWorkers(async () => null);
    registerServiceWorker();
    setBridge(null);
    vi.stubGlobal('location', { protocol: 'file:' });
    registerServiceWorker();
    vi.unstubAllGlobals();
    registerServiceWorker();
    expect(calls).toEqual([]);
    expect('serviceWorker' in navigator).toBe(false);
  });
});
