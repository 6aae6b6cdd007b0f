import { spawn, type ChildProcess } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Readable } from 'node:stream';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { harnessScript, tempHome } from './support';

// Runs inside the window's page, after the harness, and reports through the test command.
async function checksInTheWindow(picture: string): Promise<void> {
  const { bridge, Channel } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  try {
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
      channel: channelResult,
      image: [img.naturalWidth, img.naturalHeight],
      part: partResult,
      wrongKey: wrongKey.status,
      refused,
      version: info.version,
    });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

let xvfb: ChildProcess;
let display: string;

beforeAll(async () => {
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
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

describe('the page in the desktop window', () => {
  it('streams channels in order, loads local files, refuses a wrong key and closes', async () => {
    const home = tempHome();
    const picture = join(home, 'picture.png');
    writeFileSync(picture, PNG);
    const script = join(home, 'checks.js');
    writeFileSync(script, `${await harnessScript()}\n(${checksInTheWindow.toString()})(${JSON.stringify(picture)});\n`);

    const buildDir = process.env.QV_BUILD_DIR ?? join(__dirname, '..', '..', 'build');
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
    host.stdout!.on('data', (chunk: Buffer) => (out += chunk.toString()));
    const code = await new Promise<number | null>((resolve) => {
      const timer = setTimeout(() => host.kill(), 25_000);
      host.on('exit', (c) => {
        clearTimeout(timer);
        resolve(c);
      });
    });
    const line = /^REPORT (.*)$/m.exec(out);
    expect(line, out).not.toBeNull();
    expect(JSON.parse(line![1]!)).toEqual({
      channel: { reply: 1000, countAtReply: 1000, inOrder: true },
      image: [1, 1],
      part: { status: 206, text: 'PNG', sandbox: 'sandbox', nosniff: 'nosniff' },
      wrongKey: 403,
      refused: 'shell:window.set_size not allowed on window main',
      version: '2.1.0',
    });
    expect(code).toBe(0);
  });
});
