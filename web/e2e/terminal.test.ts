// Ctrl+Shift+T and the `term` built-in in the real page against the loopback server, on a PATH that holds only
// stand-ins for terminals: each writes down how it was started and where, so the test sees which terminal
// came first and how it was told the folder.
import { chmodSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

let home: string;
let programs: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
const record = () => join(programs, 'started.txt');

// A terminal that starts, writes down its name, its arguments and its folder, and ends.
function standIn(name: string): void {
  const script = join(programs, name);
  writeFileSync(script, `#!/bin/sh\necho "\${0##*/} $* in $PWD" >> '${record()}'\n`);
  chmodSync(script, 0o755);
}

beforeAll(async () => {
  home = tempHome();
  programs = tempHome();
  mkdirSync(join(home, 'sub'));
  for (const name of ['my-term', 'konsole', 'xterm']) standIn(name);
  writeFileSync(record(), '');
  ({ server, browser, page } = await openApp(home, pageErrors, { env: { PATH: programs, TERMINAL: 'my-term' } }));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// Opens a terminal as the user would: by its keys or by the built-in on the command line.
async function openTerminal(how: 'keys' | 'line'): Promise<void> {
  if (how === 'keys') {
    await page.keyboard.press('Control+Shift+T');
    return;
  }
  await page.keyboard.type('term');
  await page.keyboard.press('Enter');
}

// Waits for the last line a terminal wrote down to be `line`.
async function started(line: string): Promise<void> {
  await expect.poll(() => readFileSync(record(), 'utf8').split('\n').at(-2)).toBe(line);
}

describe('a terminal in the panel folder', () => {
  it("is the user's own ($TERMINAL), else the first desktop terminal found (told the folder its way), else xterm; else the error names them all", async () => {
    const sub = join(home, 'sub');
    await page.keyboard.type('cd sub');
    await page.keyboard.press('Enter');
    await page.waitForFunction((p) => document.querySelector('.panel.left .hdr .path')?.textContent === p, sub);

    await openTerminal('keys');
    await started(`my-term  in ${sub}`);

    rmSync(join(programs, 'my-term'));
    await openTerminal('line');
    await started(`konsole --workdir ${sub} in ${sub}`);

    rmSync(join(programs, 'konsole'));
    await openTerminal('keys');
    await started(`xterm  in ${sub}`);

    rmSync(join(programs, 'xterm'));
    await openTerminal('line');
    await page.waitForFunction(
      (t) => document.querySelector('.toast')?.textContent === t,
      'Cannot open a terminal: Not found; tried my-term, x-terminal-emulator, gnome-terminal, ' +
        'kgx, konsole, xfce4-terminal, mate-terminal, lxterminal, tilix, terminator, alacritty, kitty, wezterm, foot, xterm',
    );
    expect(readFileSync(record(), 'utf8').split('\n').length).toBe(4);
    expect(pageErrors).toEqual([]);
  });
});
