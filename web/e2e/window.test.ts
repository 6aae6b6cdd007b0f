import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Readable } from 'node:stream';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { harnessScript, tempHome } from './support';

// Runs inside the window's page, after the harness, and reports through the test command.
async function checksInTheWindow(picture: string, written: string[], fifo: string, held: string): Promise<void> {
  const { bridge, Channel } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  try {
    // File pieces leave the page as slices of a Blob; the scheme must get their bytes.
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 31 + 7) & 255);
    const blob = new Blob([bytes]);
    const piece = (append: boolean, last: boolean) => ({
      headers: { 'x-tbrx': encodeURIComponent(JSON.stringify({ drive: 'C', path: written, tag: 'blob1', append, last, mtime: Date.now() })) },
    });
    await bridge!.invoke('fs_write', blob.slice(0, 65_536), piece(false, false));
    await bridge!.invoke('fs_write', blob.slice(65_536), piece(true, true));

    // The application's own zoom goes to the web view: the page's viewport narrows, the root stays unscaled.
    const until = async (ready: () => boolean) => {
      while (!ready()) await new Promise((resolve) => setTimeout(resolve, 50));
    };
    const percent = () => document.querySelector('.zoom-pct')?.textContent;
    await until(() => percent() === '100%');
    const width = window.innerWidth;
    document.querySelectorAll<HTMLElement>('.zoom-btn')[1].click();
    await until(() => percent() === '110%');
    await new Promise((resolve) => setTimeout(resolve, 300));
    const zoom = {
      label: percent(),
      narrower: Math.round((width / window.innerWidth) * 100) / 100,
      rootZoom: document.documentElement.style.getPropertyValue('zoom'),
    };
    document.querySelector<HTMLElement>('.zoom-pct')!.click();
    await until(() => percent() === '100%');
    await document.fonts.ready;
    const interLoaded = [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Inter' && f.status === 'loaded');

    const seen: number[] = [];
    const channel = new Channel<number>((n) => seen.push(n));
    const reply = await bridge!.invoke<number>('test_channel', { count: 1000, progress: channel });
    const channelResult = { reply, countAtReply: seen.length, inOrder: seen.every((n, i) => n === i) };

    const img = document.createElement('img');
    img.src = bridge!.fileUrl(picture);
    document.body.append(img);
    await img.decode();
    const part = await fetch(bridge!.fileUrl(picture), { headers: { Range: 'bytes=1-3' } });
    const partResult = {
      status: part.status,
      text: await part.text(),
      sandbox: part.headers.get('content-security-policy'),
      nosniff: part.headers.get('x-content-type-options'),
    };

    // A FIFO is refused at once; a file whose open is held for two seconds holds no command meanwhile.
    const fifoStarted = performance.now();
    const fifoStatus = (await fetch(bridge!.fileUrl(fifo))).status;
    const fifoMs = performance.now() - fifoStarted;
    const heldText = fetch(bridge!.fileUrl(held)).then((r) => r.text());
    await new Promise((resolve) => setTimeout(resolve, 200));
    const infoStarted = performance.now();
    await bridge!.invoke('fs_info');
    const infoMs = performance.now() - infoStarted;
    const localFiles = {
      fifo: fifoStatus,
      fifoAtOnce: fifoMs < 1000 || fifoMs,
      infoWithin100ms: infoMs < 100 || infoMs,
      held: await heldText,
    };

    const shell = window.__QUORVASTILE__!;
    const wrongKey = await fetch(shell.ipc + 'fs_info', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'x-qv-key': '0'.repeat(32) },
      body: '{}',
    });
    const refused = await bridge!.invoke('shell:window.set_size', {}).then(
      () => 'allowed',
      (e: unknown) => String(e),
    );
    await bridge!.setZoom(1.5);
    const info = await bridge!.invoke<{ version: string }>('fs_info');
    await report({
      zoom,
      interLoaded,
      channel: channelResult,
      image: [img.naturalWidth, img.naturalHeight],
      part: partResult,
      localFiles,
      wrongKey: wrongKey.status,
      refused,
      version: info.version,
    });
    // Then files dropped from outside, while the test's XDND source drags them in.
    const events: unknown[] = [];
    await new Promise<void>((resolve, reject) => {
      setTimeout(() => reject(new Error('no drop arrived')), 15_000);
      void bridge!
        .onDragDrop((event) => {
          events.push(event);
          if (event.type === 'drop') resolve();
        })
        .then(() => report({ listening: true }), reject);
    });
    await report({ drops: events });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

// Runs inside the window's page: says when the panels are up, then waits for the dropped file's row.
async function dropInTheWindow(): Promise<void> {
  const { report, close } = window.qvWindow;
  const rowShown = (name: string) => Array.from(document.querySelectorAll('.panel.left .row .nm')).some((e) => e.textContent === name);
  const until = async (test: () => boolean) => {
    for (let waited = 0; !test() && waited < 15_000; waited += 50) await new Promise((r) => setTimeout(r, 50));
    return test();
  };
  await until(() => document.querySelectorAll('.panel.left .row').length > 0);
  // the page starts listening for drops after its panels are up
  await new Promise((r) => setTimeout(r, 500));
  await report({ ready: true });
  const shown = await until(() => rowShown('dropped.txt'));
  await until(() => document.querySelector('.toast')?.textContent?.startsWith('Copied') === true);
  await report({ shown, toast: document.querySelector('.toast')?.textContent });
  await close();
}

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

let xvfb: ChildProcess;
let display: string;

beforeAll(async () => {
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  display = await new Promise<string>((resolve, reject) => {
    (xvfb.stdio[3] as Readable).on('data', (chunk: Buffer) => resolve(':' + chunk.toString().trim()));
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    setTimeout(() => reject(new Error('Xvfb did not start')), 15_000);
  });
});

afterAll(() => {
  xvfb?.kill();
});

const buildDir = process.env.QV_BUILD_DIR ?? join(__dirname, '..', '..', 'build');

// Runs the window test host with the script until it closes its window; `watch` sees its output grow.
async function runWindow(home: string, script: string, watch: (out: string) => void): Promise<{ code: number | null; out: string }> {
  const host = spawn(join(buildDir, 'tests', 'window_test_host'), [script], {
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  host.stdout!.on('data', (chunk: Buffer) => {
    out += chunk.toString();
    watch(out);
  });
  const code = await new Promise<number | null>((resolve) => {
    const timer = setTimeout(() => host.kill(), 25_000);
    host.on('exit', (c) => {
      clearTimeout(timer);
      resolve(c);
    });
  });
  return { code, out };
}

// Drags the files from outside onto the window and drops them at a point of the screen.
function dropFiles(x: number, y: number, paths: string[]): Promise<number | null> {
  const drop = spawn(join(buildDir, 'tests', 'xdnd_drop'), ['Quorvastile', String(x), String(y), ...paths], {
    env: { ...process.env, DISPLAY: display },
    stdio: 'inherit',
  });
  return new Promise((resolve) => drop.on('exit', resolve));
}

describe('the page in the desktop window', () => {
  it('zooms the web view, writes Blob pieces, streams channels, serves local files without holding commands, refuses a wrong key, takes drops', async () => {
    const home = tempHome();
    const picture = join(home, 'picture.png');
    writeFileSync(picture, PNG);
    const fifo = join(home, 'pipe');
    execFileSync('mkfifo', [fifo]);
    const held = join(home, 'slow.held');
    writeFileSync(held, 'held bytes');
    const script = join(home, 'checks.js');
    const written = join(home, 'written.bin');
    const args = [picture, written.split('/').filter(Boolean), fifo, held].map((a) => JSON.stringify(a)).join(', ');
    writeFileSync(script, `${await harnessScript()}\n(${checksInTheWindow.toString()})(${args});\n`);

    let dropper: Promise<number | null> | null = null;
    const { code, out } = await runWindow(home, script, (out) => {
      if (!dropper && out.includes('REPORT {"listening":true}')) {
        // The window is centred at (280, 110) on the 1920x1080 screen: the drop lands at (301, 201) in it.
        dropper = dropFiles(580, 310, [picture]);
      }
    });
    const reports = [...out.matchAll(/^REPORT (.*)$/gm)].map((m) => JSON.parse(m[1]!));
    expect(reports[0]).toEqual({
      zoom: { label: '110%', narrower: 1.1, rootZoom: '' },
      interLoaded: true,
      channel: { reply: 1000, countAtReply: 1000, inOrder: true },
      image: [1, 1],
      part: { status: 206, text: 'PNG', sandbox: 'sandbox', nosniff: 'nosniff' },
      localFiles: { fifo: 403, fifoAtOnce: true, infoWithin100ms: true, held: 'held bytes' },
      wrongKey: 403,
      refused: 'shell:window.set_size not allowed on window main',
      version: '2.1.0',
    });
    expect(readFileSync(written)).toEqual(Buffer.from(new Uint8Array(70_000).map((_, i) => (i * 31 + 7) & 255)));
    expect(reports[1]).toEqual({ listening: true });
    expect(await dropper).toBe(0);
    const drops = reports[2].drops as { type: string; position: { x: number; y: number }; paths?: string[] }[];
    expect(drops[0]).toEqual({ type: 'enter', position: { x: 300, y: 200 }, paths: [picture] });
    expect(drops.at(-1)).toEqual({ type: 'drop', position: { x: 301, y: 201 }, paths: [picture] });
    expect(drops.slice(1, -1).every((e) => e.type === 'over')).toBe(true);
    expect(code).toBe(0);
  });

  it('copies a file dropped onto the left panel into the folder it shows', async () => {
    const home = tempHome();
    const outside = tempHome();
    const dropped = join(outside, 'dropped.txt');
    writeFileSync(dropped, 'from outside');
    const script = join(home, 'drop.js');
    writeFileSync(script, `${await harnessScript('window_report.ts')}\n(${dropInTheWindow.toString()})();\n`);
    let dropper: Promise<number | null> | null = null;
    const { code, out } = await runWindow(home, script, (out) => {
      // (300, 400) in the window is inside the left panel, which shows the home folder
      if (!dropper && out.includes('REPORT {"ready":true}')) dropper = dropFiles(580, 510, [dropped]);
    });
    const reports = [...out.matchAll(/^REPORT (.*)$/gm)].map((m) => JSON.parse(m[1]!));
    expect(await dropper).toBe(0);
    expect(reports[1]).toEqual({ shown: true, toast: 'Copied: 1 item.' });
    expect(readFileSync(join(home, 'dropped.txt'), 'utf8')).toBe('from outside');
    expect(readFileSync(dropped, 'utf8')).toBe('from outside');
    expect(code).toBe(0);
  });
});
