import { createServer, request, type IncomingHttpHeaders } from 'node:http';
import type { AddressInfo } from 'node:net';
import { closeSync, ftruncateSync, mkdirSync, openSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { appStarted, BATCH_RESULT, openHarness, tempHome, type Harness, type Server } from './support';

// A 1x1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

let home: string;
let opened: Harness | undefined;
let server: Server;
let context: BrowserContext;
let page: Page;
let pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  writeFileSync(join(home, 'picture.png'), PNG);
  writeFileSync(join(home, 'notes.txt'), 'bread\n');
  mkdirSync(join(home, 'Documents'));
  opened = await openHarness({ home });
  ({ server, context, page, pageErrors } = opened);
});

afterAll(async () => {
  await opened?.close();
});

async function sessionCookie(): Promise<string> {
  const cookie = (await context.cookies()).find((c) => c.name === 'qv_session');
  expect(cookie?.httpOnly).toBe(true);
  expect(cookie?.sameSite).toBe('Strict');
  return `qv_session=${cookie!.value}`;
}

async function invokeKey(): Promise<string> {
  return page.evaluate(() => window.__QUORVASTILE__!.key);
}

// A raw request, so the test can set any Host or Origin.
function rawRequest(
  path: string,
  options: { method?: string; headers?: Record<string, string>; body?: string } = {},
): Promise<{ status: number; body: string; headers: Record<string, unknown> }> {
  const url = new URL(server.origin);
  return new Promise((resolve, reject) => {
    const req = request(
      { host: url.hostname, port: url.port, path, method: options.method ?? 'GET', headers: options.headers },
      (res) => {
        let body = '';
        res.on('data', (c: Buffer) => (body += c.toString('latin1')));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, body, headers: res.headers }));
      },
    );
    req.on('error', reject);
    req.end(options.body);
  });
}

// One call as a batch request's body carries it.
function batchBody(name: string, args: string): string {
  return `${name}\n${args}\n`;
}

describe('the page against quorvastile-serve', () => {
  it('loads, leaves the token behind, and shows the core version it got through the bridge', async () => {
    await appStarted(page);
    expect(await page.textContent('.panel.left .hdr .path')).toBe(home);
    await page.click('.topbar .tb-btn.icon');
    expect(await page.textContent('.about-version')).toBe('Version 2.1.0');
    await page.keyboard.press('Escape');
    expect(new URL(page.url()).search).toBe('');
    expect(await page.title()).toBe('Quorvastile');
    expect(pageErrors).toEqual([]);
  });

  it('Alt+X stores the panels and says how to close the tab, which the page cannot close itself', async () => {
    await page.evaluate(() => localStorage.removeItem('tolbrenix.panels'));
    await page.keyboard.press('Alt+X');
    await page.waitForSelector('.toast.show');
    expect([await page.textContent('.toast'), await page.getAttribute('.toast', 'class')]).toEqual([
      'Close this browser tab or window to exit.',
      'toast show info',
    ]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tolbrenix.panels') ?? 'null'));
    expect(stored.left.path).toEqual(home.split('/').filter(Boolean));
  });

  it('lists the home folder through the bridge', async () => {
    const result = await page.evaluate(async () => {
      const bridge = window.qvHarness.bridge!;
      const info = await bridge.invoke<{ home: { drive: string; path: string[] }; user: string }>('fs_info');
      try {
        const listing = await bridge.invoke<{ names: string[]; dirs: number[] }>('fs_list', info.home);
        return { user: info.user, names: listing.names.map((name, i) => `${name}${listing.dirs.includes(i) ? '/' : ''}`).sort() };
      } catch (error) {
        return { user: info.user, error: (error as Error).message };
      }
    });
    expect(result.user).toBe('tester');
    expect(result.error).toBeUndefined();
    expect(result.names).toEqual(['Documents/', 'notes.txt', 'picture.png']);
  });

  it('receives 1,000 channel messages in order before the reply', async () => {
    const result = await page.evaluate(async () => {
      const { bridge, Channel } = window.qvHarness;
      const seen: number[] = [];
      const channel = new Channel<number>((n) => seen.push(n));
      const reply = await bridge!.invoke<number>('test_channel', { count: 1000, progress: channel });
      return { reply, countAtReply: seen.length, inOrder: seen.every((n, i) => n === i) };
    });
    expect(result).toEqual({ reply: 1000, countAtReply: 1000, inOrder: true });
  });

  it('carries calls made together in one request and answers each as it ends', async () => {
    expect(await page.evaluate(() => window.qvHarness.batchChecks())).toEqual(BATCH_RESULT);
  });

  it('loads a local image through the local-file route, sandboxed and with ranges', async () => {
    const picture = join(home, 'picture.png');
    const size = await page.evaluate(async (path) => {
      const img = document.createElement('img');
      img.src = window.qvHarness.bridge!.fileUrl(path);
      document.body.append(img);
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, picture);
    expect(size).toEqual([1, 1]);

    const url = await page.evaluate((path) => new URL(window.qvHarness.bridge!.fileUrl(path), location.href).pathname, picture);
    const cookie = await sessionCookie();
    const whole = await rawRequest(url, { headers: { Cookie: cookie } });
    expect(whole.status).toBe(200);
    expect(whole.headers['content-type']).toBe('image/png');
    expect(whole.headers['x-content-type-options']).toBe('nosniff');
    expect(whole.headers['content-security-policy']).toBe('sandbox');
    expect(Buffer.from(whole.body, 'latin1').equals(PNG)).toBe(true);
    const part = await rawRequest(url, { headers: { Cookie: cookie, Range: 'bytes=1-3' } });
    expect(part.status).toBe(206);
    expect(part.headers['content-range']).toBe(`bytes 1-3/${PNG.length}`);
    expect(part.body).toBe('PNG');
    const missing = await rawRequest(url.replace('picture.png', 'gone.png'), { headers: { Cookie: cookie } });
    expect(missing.status).toBe(404);
    const wrongKey = url.replace(/\/__qv\/file\/[0-9a-f]+\//, '/__qv/file/' + '0'.repeat(32) + '/');
    expect((await rawRequest(wrongKey, { headers: { Cookie: cookie } })).status).toBe(403);
  });

  it('refuses a wrong key, a foreign Host or Origin, a missing cookie and a reused token', async () => {
    const cookie = await sessionCookie();
    const key = await invokeKey();
    const call = (headers: Record<string, string>) =>
      rawRequest('/__qv/ipc/fs_info', { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: '{}' });

    const accepted = await call({ Cookie: cookie, 'x-qv-key': key, Origin: server.origin });
    expect(accepted.status).toBe(200);
    expect(accepted.body.startsWith('J{"platform":"linux"')).toBe(true);

    const host = new URL(server.origin).host;
    const refusedHeaders: Record<string, string>[] = [
      { Cookie: cookie, 'x-qv-key': '0'.repeat(32) },
      { Cookie: cookie },
      { Cookie: cookie, 'x-qv-key': key, Host: 'evil.example:' + new URL(server.origin).port },
      { Cookie: cookie, 'x-qv-key': key, Origin: 'http://evil.example' },
      { 'x-qv-key': key, Host: host },
      { Cookie: 'qv_session=' + '0'.repeat(32), 'x-qv-key': key },
    ];
    const batchCall = (headers: Record<string, string>, body = batchBody('fs_info', '{}')) =>
      rawRequest('/__qv/ipc/:batch', { method: 'POST', headers: { 'Content-Type': 'application/x-quorvastile-batch', ...headers }, body });
    const batched = await batchCall({ Cookie: cookie, 'x-qv-key': key, Origin: server.origin });
    expect(batched.status).toBe(200);
    expect(batched.body.slice(0, 6)).toBe('R\0\0\0\0J');
    expect(batched.body.slice(10).startsWith('{"platform":"linux"')).toBe(true);
    for (const headers of refusedHeaders) {
      for (const refused of [await call(headers), await batchCall(headers)]) {
        expect(refused.status, JSON.stringify(headers)).toBe(403);
        expect(refused.body).not.toContain('platform');
      }
    }
    const tooLarge = await batchCall({ Cookie: cookie, 'x-qv-key': key }, batchBody('fs_info', ' '.repeat(5 << 20)));
    expect(tooLarge.status).toBe(413);
    expect((await batchCall({ Cookie: cookie, 'x-qv-key': key }, 'fs_info\n{}')).status).toBe(400);
    expect((await rawRequest('/', {})).status).toBe(403);
    const token = new URL(server.address).search;
    expect((await rawRequest('/' + token, {})).status).toBe(403);
  });

  it('stops a streamed read whose connection closed after its first bytes, and lets its file go', async () => {
    const big = join(home, 'big.img');
    const fd = openSync(big, 'w');
    ftruncateSync(fd, 64 * 1024 * 1024);
    closeSync(fd);
    const holdsBig = () =>
      readdirSync(`/proc/${server.process.pid}/fd`).some((n) => {
        try {
          return readlinkSync(`/proc/${server.process.pid}/fd/${n}`) === big;
        } catch {
          return false; // closed meanwhile
        }
      });
    const url = new URL(server.origin);
    const body = JSON.stringify({ drive: 'C', path: big.split('/').filter(Boolean) });
    const headers = { Cookie: await sessionCookie(), 'x-qv-key': await invokeKey(), 'Content-Type': 'application/json' };
    const first = await new Promise<string>((resolve, reject) => {
      const req = request({ host: url.hostname, port: url.port, path: '/__qv/ipc/fs_read', method: 'POST', headers }, (res) => {
        res.once('data', (chunk: Buffer) => {
          resolve(chunk.toString('latin1', 0, 1));
          req.destroy();
        });
      });
      req.on('error', reject);
      req.end(body);
    });
    expect(first).toBe('S');
    let waited = 0;
    for (; holdsBig() && waited < PATIENCE_MS; waited += 50) await new Promise((r) => setTimeout(r, 50));
    expect(holdsBig()).toBe(false);
    const info = await rawRequest('/__qv/ipc/fs_info', { method: 'POST', headers, body: '{}' });
    expect(info.body.startsWith('J{"platform":"linux"')).toBe(true);
  });

  it('gives a listener on another port, visited by the same browser, nothing that calls commands', async () => {
    const key = await invokeKey();
    const received: IncomingHttpHeaders[] = [];
    const other = createServer((req, res) => {
      received.push(req.headers);
      res.end('<!doctype html><title>elsewhere</title>');
    });
    await new Promise<void>((resolve) => other.listen(0, '127.0.0.1', resolve));
    const visitor = await context.newPage();
    await visitor.goto(`http://127.0.0.1:${(other.address() as AddressInfo).port}/`);
    await visitor.evaluate(() => fetch('/again', { credentials: 'include' }).then((r) => r.text()));
    await visitor.close();
    // a socket the browser opened ahead of a request would hold close() until its timeout
    await new Promise((resolve) => {
      other.close(resolve);
      other.closeAllConnections();
    });

    // Browsers send cookies to every port: the session cookie does arrive there.
    const cookie = received.map((headers) => headers.cookie ?? '').find((c) => c.includes('qv_session=')) ?? '';
    expect(cookie).toContain('qv_session=');
    expect(JSON.stringify(received)).not.toContain(key);
    // With the cookie alone, the page and its assets come without the key, and commands are refused.
    for (const path of ['/', '/index.html', '/?token=']) {
      const answer = await rawRequest(path, { headers: { Cookie: cookie } });
      expect(answer.body, path).not.toContain(key);
    }
    const call = await rawRequest('/__qv/ipc/fs_info', {
      method: 'POST',
      headers: { Cookie: cookie, 'Content-Type': 'application/json' },
      body: '{}',
    });
    expect(call.status).toBe(403);
    expect(call.body).not.toContain('platform');

    // The tab itself keeps its key across a reload, and the page lists the drive again through it.
    await page.reload();
    expect(await invokeKey()).toBe(key);
    await appStarted(page);
  });

  it('goes on writing while another page of 127.0.0.1 shows its address as an image or in a frame', async () => {
    const key = await invokeKey();
    const cookie = await sessionCookie();
    const piece = (name: string, append: boolean, last: boolean, body: string) =>
      rawRequest('/__qv/ipc/fs_write', {
        method: 'POST',
        headers: {
          Cookie: cookie,
          'x-qv-key': key,
          'Content-Type': 'application/octet-stream',
          'x-tbrx': encodeURIComponent(JSON.stringify({ drive: 'C', path: join(home, name).split('/').slice(1), tag: 'k1', append, last, mtime: 0 })),
        },
        body,
      });
    expect((await piece('kept.bin', false, false, 'first, ')).body).toBe('Jnull');
    const other = createServer((_request, res) => res.end(`<!doctype html><img src="${server.origin}/"><iframe src="${server.origin}/"></iframe>`));
    await new Promise<void>((resolve) => other.listen(0, '127.0.0.1', resolve));
    const visitor = await context.newPage();
    const loaded = [visitor.waitForRequest(`${server.origin}/`), visitor.waitForRequest((request) => request.url() === `${server.origin}/` && request.frame() !== visitor.mainFrame())];
    await visitor.goto(`http://127.0.0.1:${(other.address() as AddressInfo).port}/`, { waitUntil: 'load' });
    await Promise.all(loaded);
    await visitor.close();
    await new Promise((resolve) => {
      other.close(resolve);
      other.closeAllConnections();
    });
    expect((await piece('kept.bin', true, true, 'last')).body).toBe('Jnull');
    expect(readFileSync(join(home, 'kept.bin'), 'utf8')).toBe('first, last');

    // The tab loaded again is the page left: a write it began is dropped.
    expect((await piece('dropped.bin', false, false, 'first, ')).body).toBe('Jnull');
    await page.reload();
    await appStarted(page);
    expect((await piece('dropped.bin', true, true, 'last')).body).toContain('notFound');
    expect(readdirSync(home).filter((name) => name.includes('dropped.bin'))).toEqual([]);
  });

  it('is never shown in a frame of another site', async () => {
    const answer = await rawRequest('/', { headers: { Cookie: await sessionCookie() } });
    expect(answer.headers['content-security-policy']).toBe("frame-ancestors 'none'");
    // Another port of 127.0.0.1 is the same site to the browser, so the session cookie goes along.
    const other = createServer((_request, res) => res.end(`<!doctype html><iframe src="${server.origin}/"></iframe>`));
    await new Promise<void>((resolve) => other.listen(0, '127.0.0.1', resolve));
    const visitor = await context.newPage();
    await visitor.goto(`http://127.0.0.1:${(other.address() as AddressInfo).port}/`, { waitUntil: 'load' });
    const framed = visitor.frames().find((frame) => frame !== visitor.mainFrame())!;
    expect(await framed.$('#app')).toBeNull();
    await visitor.close();
    // a socket the browser opened ahead of a request would hold close() until its timeout
    await new Promise((resolve) => {
      other.close(resolve);
      other.closeAllConnections();
    });
  });
});
