// One zip in both panels by keyboard against the loopback server: both see one state of it, so a move,
// a copy and a delete made from either panel all land in the file, and a copy onto itself is refused
// as on a drive; a zip, a folder holding one, or a .dvx archive is never moved or copied into its own
// inside; a save that fails (a file-size limit on the server) leaves the panel showing the zip on disk.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { appStarted, launchChromium, openHarness, startServer, tempHome, type Harness, type Server } from './support';

const text = (s: string) => Uint8Array.from(Buffer.from(s));

// Names in a zip on disk as unzip lists them, sorted.
function zipNames(path: string): string[] {
  return execFileSync('unzip', ['-Z1', path]).toString().trim().split('\n').sort();
}

async function openPage(home: string, browser: Browser, server: Server, pageErrors: string[]): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(server.address);
  await appStarted(page);
  expect(await page.textContent('.panel.left .hdr .path')).toBe(home);
  return page;
}

// F5 or F6 of a name into a place inside it: the right panel's place, the report's title and its line.
const INTO_ITSELF = [
  ['F6', 'one.zip', ['one.zip'], 'Move: 1 problem', 'Cannot copy archive "one.zip" into itself.'],
  ['F5', 'one.zip', ['one.zip', 'sub'], 'Copy: 1 problem', 'Cannot copy archive "one.zip" into itself.'],
  ['F6', 'box', ['box', 'two.zip'], 'Move: 1 problem', 'Cannot copy folder "box" into itself.'],
  ['F6', 'arc.dvx', ['arc.dvx'], 'Move: 1 problem', 'Cannot copy archive "arc.dvx" into itself.'],
] as const;

describe('one zip in both panels', () => {
  let root: string;
  let opened: Harness | undefined;
  let page: Page;
  let keys: ReturnType<typeof panelKeys>;

  // Each case gets a folder of its own, so a case that damages its zip fails alone.
  async function fixture(name: string): Promise<void> {
    const home = join(root, name);
    mkdirSync(join(home, 'box'), { recursive: true });
    writeFileSync(join(home, 'one.zip'), zipSync({ 'victim.txt': text('victim'), 'keep.txt': text('keep'), 'other.txt': text('other'), 'sub/inner.txt': text('inner') }));
    writeFileSync(join(home, 'box', 'two.zip'), zipSync({ 'a.txt': text('a') }));
    mkdirSync(join(home, 'src'));
    writeFileSync(join(home, 'src', 'd.txt'), 'd');
    // a .dvx archive made by the core, as the pack command makes one
    const at = (...names: string[]) => ({ drive: 'C', path: join(home, ...names).split('/').filter(Boolean) });
    await page.evaluate((args) => window.qvHarness.bridge!.invoke('dvx_create', args), { ...at('arc.dvx'), sources: [at('src')], level: 0, password: null });
  }

  const folderOf = (command: string, name: string, inside: readonly string[]) => `${command} ${name} ${inside.join(' ')}`;

  beforeAll(async () => {
    root = tempHome();
    opened = await openHarness({ home: root });
    page = opened.page;
    await page.setViewportSize({ width: 1280, height: 800 });
    await appStarted(page);
    keys = panelKeys(page);
    const folders = ['each command', 'same folder', ...INTO_ITSELF.map(([command, name, inside]) => folderOf(command, name, inside))];
    for (const folder of folders) await fixture(folder);
    for (const side of ['right', 'left'] as const) {
      await keys.focusPanel(side);
      await page.keyboard.press('Control+r');
      await keys.cursorTo(side, folders.at(-1)!);
    }
  });

  afterAll(async () => {
    await opened?.close();
    expect(opened?.pageErrors).toEqual([]);
  });

  afterEach(() => keys.closeDialogs());

  it('a move, a copy and a delete from either panel all land in the zip', async () => {
    const one = join(root, 'each command', 'one.zip');
    await keys.place('right', root, ['each command', 'one.zip', 'sub']);
    await keys.place('left', root, ['each command', 'one.zip']);
    await keys.cursorTo('left', 'victim.txt');
    await keys.copyOver('F6');
    await keys.toastIs('Move: 1 item.');
    expect(zipNames(one)).toEqual(['keep.txt', 'other.txt', 'sub/inner.txt', 'sub/victim.txt']);

    await keys.cursorTo('left', 'keep.txt');
    await keys.copyOver('F5');
    await keys.toastIs('Copy: 1 item.');
    await keys.cursorTo('right', 'inner.txt');
    await keys.clearToast();
    await page.keyboard.press('F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    await keys.toastIs('Deleted: 1 item.');
    expect(zipNames(one)).toEqual(['keep.txt', 'other.txt', 'sub/keep.txt', 'sub/victim.txt']);
    expect(await keys.names('right')).toEqual(['..', 'keep.txt', 'victim.txt']);
  });

  it('a move onto the same folder of the zip in the other panel is refused', async () => {
    await keys.place('right', root, ['same folder', 'one.zip']);
    await keys.place('left', root, ['same folder', 'one.zip']);
    await keys.cursorTo('left', 'other.txt');
    await keys.copyOver('F6');
    expect(await keys.reportBox()).toEqual({ title: 'Move: 1 problem', lines: ['Source and destination folders are identical.'] });
    expect(zipNames(join(root, 'same folder', 'one.zip'))).toContain('other.txt');
  });

  it.each(INTO_ITSELF)('%s of %s into its own inside is refused', async (command, name, inside, title, problem) => {
    const folder = folderOf(command, name, inside);
    const home = join(root, folder);
    // the archive the right panel is inside
    const archive = join(home, ...inside.slice(0, inside.findIndex((part) => /\.(zip|dvx)$/.test(part)) + 1));
    const before = readFileSync(archive);
    await keys.place('right', root, [folder, ...inside]);
    await keys.place('left', root, [folder]);
    await keys.cursorTo('left', name);
    await keys.copyOver(command);
    expect(await keys.reportBox()).toEqual({ title, lines: [problem] });
    expect(readFileSync(archive)).toEqual(before);
  });
});

describe('a save into a zip that fails', () => {
  const FILE_SIZE_LIMIT = 64 * 1024;
  let home: string;
  let server: Server;
  let browser: Browser;
  let page: Page;
  const pageErrors: string[] = [];

  beforeAll(async () => {
    home = tempHome();
    writeFileSync(join(home, 'small.zip'), zipSync({ 'a.txt': text('a') }));
    writeFileSync(join(home, 'big.bin'), randomBytes(FILE_SIZE_LIMIT * 2));
    [server, browser] = await Promise.all([startServer(home, { fileSize: FILE_SIZE_LIMIT }), launchChromium()]);
    page = await openPage(home, browser, server, pageErrors);
  });

  afterAll(async () => {
    await browser?.close();
    server?.process.kill();
    expect(pageErrors).toEqual([]);
  });

  it('leaves the panel showing the zip as it is on disk', async () => {
    const keys = panelKeys(page);
    await keys.enter('right', 'small.zip');
    await keys.cursorTo('left', 'big.bin');
    await keys.copyOver('F5');
    const { title, lines } = await keys.reportBox();
    expect(title).toBe('Copy: 1 problem');
    expect(lines).toEqual([expect.stringMatching(/^Saving archive failed: /)]);
    expect(await keys.names('right')).toEqual(['..', 'a.txt']);
    expect(zipNames(join(home, 'small.zip'))).toEqual(['a.txt']);
  });
});
