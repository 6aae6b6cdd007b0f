// What the window's end-to-end tests share: a display of their own (Xvfb), the window test host run with a
// script in its page, the X tools that drive it as a user's keyboard and mouse would, and pictures of it.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Readable } from 'node:stream';
import { promisify } from 'node:util';
import { PATIENCE_MS } from '../vite/test_patience';
import { harnessScript, tempHome } from './support';

export const buildDir = process.env.QV_BUILD_DIR ?? join(__dirname, '..', '..', 'build');

export interface Display {
  name: string;
  stop(): void;
}

// Without key repeat: on a busy machine a key's release can come late enough for the server to repeat it. Never
// reset: a reset when the last program leaves would put the keyboard layout back to US.
export async function startDisplay(): Promise<Display> {
  const xvfb: ChildProcess = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-r', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const name = await new Promise<string>((resolve, reject) => {
    (xvfb.stdio[3] as Readable).on('data', (chunk: Buffer) => resolve(':' + chunk.toString().trim()));
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    setTimeout(() => reject(new Error('Xvfb did not start')), PATIENCE_MS);
  });
  return { name, stop: () => xvfb.kill() };
}

export interface WindowRun {
  reports: Record<string, unknown>[];
  code: number | null;
}

// Runs the window test host with a script (the harness, then `checks` called with `args`) until the
// window closes or `limitMs` have passed; `onReport` sees each report as it arrives, with the host's process
// id. Answers the reports and the exit code.
export async function runWindow<A extends unknown[]>(
  display: Display,
  checks: (...args: A) => Promise<void>,
  args: A,
  env: NodeJS.ProcessEnv,
  onReport: (report: Record<string, unknown>, host: number) => void,
  harness = 'harness.ts',
  limitMs = PATIENCE_MS,
): Promise<WindowRun> {
  const scriptDir = tempHome();
  const script = join(scriptDir, 'checks.js');
  writeFileSync(script, `${await harnessScript(harness)}\n(${checks.toString()})(${args.map((a) => JSON.stringify(a)).join(', ')});\n`);
  const host = spawn(join(buildDir, 'tests', 'window_test_host'), [script], {
    env: {
      ...process.env,
      DISPLAY: display.name,
      XDG_CONFIG_HOME: join(scriptDir, 'config'),
      XDG_DATA_HOME: join(scriptDir, 'data'),
      XDG_CACHE_HOME: join(scriptDir, 'cache'),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const reports: Record<string, unknown>[] = [];
  let pending = '';
  host.stdout!.on('data', (chunk: Buffer) => {
    pending += chunk.toString();
    const lines = pending.split('\n');
    pending = lines.pop()!;
    for (const line of lines) {
      const found = /^REPORT (.*)$/.exec(line);
      if (!found) continue;
      reports.push(JSON.parse(found[1]!));
      onReport(reports.at(-1)!, host.pid!);
    }
  });
  const code = await new Promise<number | null>((resolve) => {
    const timer = setTimeout(() => host.kill(), limitMs);
    host.on('exit', (c) => {
      clearTimeout(timer);
      resolve(c);
    });
  });
  return { reports, code };
}

// Makes `layout` ("ru", "fr") the display's only keyboard layout, as a user's setting would.
export async function setLayout(display: Display, layout: string): Promise<void> {
  await promisify(execFile)('setxkbmap', ['-display', display.name, layout]);
}

// Another program that holds `text` on the clipboard, as if the user had copied it there; answers once it does.
export async function clipboardHolding(display: Display, text: string): Promise<{ stop(): void }> {
  const holder = spawn(join(buildDir, 'tests', 'x_clipboard'), [text], { env: { ...process.env, DISPLAY: display.name }, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise<void>((resolve, reject) => {
    holder.stdout!.on('data', () => resolve());
    holder.on('exit', (code) => reject(new Error(`x_clipboard ended with ${code}`)));
  });
  return { stop: () => holder.kill() };
}

// Runs one of the test tools (xdnd_drop, xtest_click, xtest_keys) on the display.
export function runTool(display: Display, name: string, args: string[]): Promise<number | null> {
  const tool = spawn(join(buildDir, 'tests', name), args, { env: { ...process.env, DISPLAY: display.name }, stdio: 'inherit' });
  return new Promise((resolve) => tool.on('exit', resolve));
}

export interface Picture {
  width: number;
  height: number;
  rgb: Buffer;
}

// What the window named `title` shows now, as 8-bit RGB.
export async function windowPicture(display: Display, title: string): Promise<Picture> {
  const { stdout } = await promisify(execFile)('import', ['-display', display.name, '-window', title, '-depth', '8', 'ppm:-'], {
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  // "P6", width, height, the largest value, each followed by one blank; then the pixels
  const head = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(stdout.subarray(0, 64).toString('latin1'));
  if (!head) throw new Error('import gave no picture');
  return { width: Number(head[1]), height: Number(head[2]), rgb: stdout.subarray(head[0].length) };
}
