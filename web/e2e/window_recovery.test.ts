// The desktop window (WebKitGTK under its own Xvfb) as the user meets it when things go wrong: a right-click
// brings no menu of the web view's own (its Reload would lose the page's state), and a web process that ends
// (killed here, as a crash would end it) is replaced: the page loads again with its panels where they were.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { tempHome } from './support';
import { runTool, runWindow, startDisplay, type Display } from './window_host';

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

// The web process of the window test host `host`: one of its children.
function webProcessOf(host: number): number {
  const children = readdirSync(`/proc/${host}/task`).flatMap((task) =>
    readFileSync(`/proc/${host}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
  );
  const web = children.find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
  if (!web) throw new Error('the window has no web process');
  return web;
}

// Runs inside the window's page, on every load of it: the first page reports the presses that reach it, then
// goes into the folder "sub" by the test's keys; the page loaded after its web process was killed reports where
// its left panel is and closes the window.
async function recoveryInTheWindow(inside: string[]): Promise<void> {
  const { report, close, count } = window.qvWindow;
  const until = async (test: () => boolean) => {
    while (!test()) await new Promise((resolve) => setTimeout(resolve, 50));
  };
  const load = await count();
  const path = () => document.querySelector('.panel.left .hdr .path')?.textContent ?? '';
  await until(() => document.querySelectorAll('.panel.left.active .row').length > 1);
  if (load > 0) {
    // The new web process has the extension too: a call on the bulk way reads a file.
    const shell = window.__QUORVASTILE__!;
    const headers = JSON.stringify({ 'Content-Type': 'application/json', 'x-qv-key': shell.key, 'x-qv-call': '0' });
    const bulkRead = await new Promise<string>((resolve) => {
      if (!window.__QUORVASTILE_BULK__) return resolve('no bulk way');
      window.__QUORVASTILE_BULK__.call('fs_read', headers, JSON.stringify({ drive: 'C', path: inside, limit: null }), (reply, _messages, error) =>
        resolve(reply ? new TextDecoder().decode(reply) : String(error)),
      );
    });
    await report({ load, path: path().slice(path().lastIndexOf('/')), bulkRead });
    await close();
    return;
  }
  const presses: number[] = [];
  document.addEventListener('mousedown', (event) => presses.push(event.button), true);
  const row = document.querySelector('.panel.left .row')!.getBoundingClientRect();
  await report({ load, at: [Math.round(row.left + 40), Math.round(row.top + row.height / 2)] });
  // A menu of the web view's own would take the left press that follows the right one.
  await until(() => presses.includes(0));
  await report({ presses });
  await until(() => path().endsWith('/sub'));
  await report({ entered: true });
}

describe('the desktop window', () => {
  it('shows no menu of its own on a right-click, and loads the page again with its panels and its bulk way when its web process ends', async () => {
    const home = tempHome();
    mkdirSync(join(home, 'sub'));
    writeFileSync(join(home, 'sub', 'inside.txt'), 'inside');
    let steps: Promise<unknown> = Promise.resolve();
    let killed = 0;
    const { reports, code } = await runWindow(
      display,
      recoveryInTheWindow,
      [join(home, 'sub', 'inside.txt').split('/').filter(Boolean)],
      { HOME: home },
      (report, host) => {
        const step = async () => {
          const at = report.at as number[] | undefined;
          if (at) {
            await runTool(display, 'xtest_click', ['Quorvastile', String(at[0]), String(at[1]), '1', '3']);
            await runTool(display, 'xtest_click', ['Quorvastile', String(at[0]), String(at[1]), '1']);
          }
          if (report.presses) await runTool(display, 'xtest_keys', ['Quorvastile', 'Home', 'Down', 'Return']);
          if (report.entered) {
            killed = webProcessOf(host);
            process.kill(killed, 'SIGKILL');
          }
        };
        steps = steps.then(step);
      },
      'window_report.ts',
      60_000,
    );
    await steps;
    expect(reports).toEqual([
      { load: 0, at: expect.any(Array) },
      { presses: [2, 0] },
      { entered: true },
      { load: 1, path: '/sub', bulkRead: 'Binside' },
    ]);
    expect(killed).toBeGreaterThan(0);
    expect(code).toBe(0);
  });
});
