import type { Server } from 'node:http';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { serveDist } from './static_server';
import { appStarted, launchChromium } from './support';

// The built page from a plain static server, in a sub-folder: no shell, relative addresses only.
let server: Server;
let browser: Browser;
let origin: string;

beforeAll(async () => {
  ({ server, origin } = await serveDist());
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  server?.close();
  server?.closeAllConnections();
});

describe('the page in an ordinary browser', () => {
  it('starts from a sub-folder without the shell and names its icon and manifest', async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${origin}/app/`);
    await appStarted(page);
    expect(await page.textContent('.panel.left .hdr .drive')).toBe('C: Sandbox');
    // a first start on the sandbox opens the right panel in its sample folder Documents
    expect(await page.textContent('.panel.right .hdr .path')).toBe('/Documents');
    expect(await page.evaluate(() => window.__QUORVASTILE__)).toBeUndefined();
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector<HTMLLinkElement>('link[rel=manifest]')!;
      return (await fetch(link.href)).json();
    });
    expect(manifest.name).toBe('Quorvastile');
    const icon = await page.evaluate(async () => {
      const link = document.querySelector<HTMLLinkElement>('link[rel=icon]')!;
      const response = await fetch(link.href);
      return [response.status, response.headers.get('content-type')];
    });
    expect(icon).toEqual([200, 'image/svg+xml']);
    expect(errors).toEqual([]);
  });

  it('the drive picker offers a local folder and says that Delete forgets one', async () => {
    const page = await browser.newPage();
    await page.goto(`${origin}/app/`);
    await appStarted(page);
    await page.keyboard.press('Alt+F1');
    await page.waitForSelector('.overlay .pick-row');
    expect(await page.textContent('.overlay .pick-row:last-child')).toContain('Open local folder...');
    expect(await page.textContent('.overlay .pick-help')).toContain('Delete');
    await page.close();
  });
});

describe('the installable web app', () => {
  it('names a manifest of valid JSON with the app\'s fields', async () => {
    const page = await browser.newPage();
    await page.goto(`${origin}/app/`);
    const text = await page.evaluate(async () => (await fetch(document.querySelector<HTMLLinkElement>('link[rel=manifest]')!.href)).text());
    expect(JSON.parse(text)).toEqual({
      name: 'Quorvastile',
      short_name: 'Quorvastile',
      description: 'Keyboard-first two-panel file manager',
      start_url: './',
      scope: './',
      display: 'standalone',
      display_override: ['window-controls-overlay', 'standalone'],
      background_color: '#04091c',
      theme_color: '#04091c',
      icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any maskable' }],
    });
    await page.close();
  });

  // Its icon is held back until the worker has taken over: a file this visit began to fetch before that still
  // reaches the cache when it ends.
  it('starts offline after one visit under its service worker', async () => {
    const own = await serveDist('/app/icon.svg');
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.goto(`${own.origin}/app/`);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      expect(await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL)).toBe(`${own.origin}/app/sw.js`);
      own.release();
      await page.waitForFunction(() => performance.getEntriesByType('resource').some((entry) => entry.name.endsWith('/icon.svg')));
      const loaded = await page.evaluate(() => [
        location.href,
        ...performance.getEntriesByType('resource').map((entry) => entry.name).filter((url) => !url.endsWith('/sw.js')),
      ]);
      const missing = () =>
        page.evaluate(async (urls) => {
          const kept = await (await caches.open('quorvastile-v2')).keys();
          const keptUrls = new Set(kept.map((request) => request.url));
          return urls.filter((url) => !keptUrls.has(url));
        }, loaded);
      await expect.poll(missing).toEqual([]);
      expect(await page.evaluate(async () => (await caches.keys()).join())).toBe('quorvastile-v2');
    } finally {
      await new Promise((resolve) => {
        own.server.close(resolve);
        own.server.closeAllConnections();
      });
    }
    expect(await page.evaluate(async (url) => fetch(url, { cache: 'no-store', method: 'HEAD' }).then(() => 'reached', () => 'offline'), `${own.origin}/app/`)).toBe('offline');
    await page.reload();
    await appStarted(page);
    expect(await page.textContent('.panel.left .hdr .drive')).toBe('C: Sandbox');
    expect(errors).toEqual([]);
  });
});
