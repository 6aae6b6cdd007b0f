// Enter on a file hands it to the default program through the core's own opener, against the loopback server's
// test host with an `xdg-open` of the test's on PATH: one that finds no program says so only after looking for a
// while, as xdg-open does, and the page reports that failure instead of "Opened".
import { chmodSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

const OPENER = `#!/bin/sh
case "$1" in
  *.tar.gz) sleep 1; echo "xdg-open: no method available for opening '$1'" >&2; exit 3 ;;
esac
printf '%s\\n' "$1" >> "$(dirname "$0")/opened.txt"
`;

let home: string;
let openers: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  writeFileSync(join(home, 'backup.tar.gz'), 'not really packed');
  writeFileSync(join(home, 'notes.txt'), 'notes');
  openers = mkdtempSync(join(tmpdir(), 'qv-openers-'));
  writeFileSync(join(openers, 'xdg-open'), OPENER);
  chmodSync(join(openers, 'xdg-open'), 0o755);
  ({ server, browser, page } = await openApp(home, pageErrors, {
    args: ['--own-opener'],
    env: { PATH: `${openers}:${process.env.PATH}` },
  }));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// Enter on the cursor's file, and the kind and text of the toast it brings.
async function enterToast(): Promise<string> {
  await panelKeys(page).clearToast();
  await page.keyboard.press('Enter');
  const shown = await page.waitForFunction(() => {
    const el = document.querySelector('.toast.show');
    return el?.textContent && `${el.className.split(' ').at(-1)} ${el.textContent}`;
  });
  return (await shown.jsonValue()) as string;
}

describe('Enter on a file', () => {
  it('reports an opener that found no program, and says "Opened" only when one was found', async () => {
    const keys = panelKeys(page);
    await keys.cursorTo('left', 'backup.tar.gz');
    expect(await enterToast()).toBe(`error Cannot open ${home}/backup.tar.gz: xdg-open ended with status 3`);

    await keys.cursorTo('left', 'notes.txt');
    expect(await enterToast()).toBe('info Opened notes.txt');
    expect(existsSync(join(openers, 'opened.txt')) && readFileSync(join(openers, 'opened.txt'), 'utf8')).toBe(`${home}/notes.txt\n`);
    expect(pageErrors).toEqual([]);
  });
});
