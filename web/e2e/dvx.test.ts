// .dvx archives in the page against the loopback server's test host, by keyboard: packing marked files
// with a password while the job window shows the core's progress, opening the archive with a wrong
// and then the right password, viewing and copying entries out, unpacking it whole, packing a zip,
// a skipped link reported as a problem, and a pack of 200 MiB that holds in the core while it is paused
// and, cancelled once, leaves nothing behind.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { standsStill } from './stands_still';
import { openApp, tempHome, writeNoise, type Server } from './support';

type Side = 'left' | 'right';

const PASSWORD = 'correct horse';
const OLD_ARCHIVE = 'the archive that was here before';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

// Words in a random order: text that level 5 packs well, but not in an instant.
function wordySource(bytes: number): string {
  const words = ['archive', 'panel', 'folder', 'entry', 'level', 'block', 'stream', 'window', 'quorvastile', 'dorvex'];
  let seed = 7;
  const out: string[] = [];
  for (let length = 0; length < bytes; ) {
    seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31;
    const word = words[seed % words.length] + (seed % 97) + (seed % 13 === 0 ? '\n' : ' ');
    out.push(word);
    length += word.length;
  }
  return out.join('');
}

function randomBytes(n: number): Buffer {
  const buffer = Buffer.alloc(n);
  let seed = 12_345;
  for (let i = 0; i < n; i++) {
    seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31;
    buffer[i] = seed >>> 16;
  }
  return buffer;
}

beforeAll(async () => {
  home = tempHome();
  for (const folder of ['src/sub', 'out', 'copies', 'unpacked', 'linked', 'big']) mkdirSync(join(home, folder), { recursive: true });
  writeFileSync(join(home, 'src', 'a.txt'), 'alpha\n'.repeat(1000));
  writeFileSync(join(home, 'src', 'b.bin'), randomBytes(300_000));
  writeFileSync(join(home, 'src', 'log.txt'), wordySource(6 * 1024 * 1024));
  writeFileSync(join(home, 'src', 'sub', 'c.txt'), 'gamma');
  writeFileSync(join(home, 'linked', 'kept.txt'), 'kept');
  symlinkSync(join(home, 'nowhere', 'target'), join(home, 'linked', 'dangling'));
  writeNoise(join(home, 'big', 'noise.bin'), 200 * 1024 * 1024);
  writeFileSync(join(home, 'out', 'noise.dvx'), OLD_ARCHIVE);
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// A test that failed half-way leaves no dialog over the panels for the next one.
afterEach(async () => {
  for (let i = 0; i < 3 && (await page.$('.overlay:not(.job-overlay)')); i++) await page.keyboard.press('Escape');
});

function names(side: Side): Promise<string[]> {
  return page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));
}

async function focusPanel(side: Side): Promise<void> {
  await page.keyboard.press(side === 'left' ? 'ArrowLeft' : 'ArrowRight');
  await page.waitForSelector(`.panel.${side}.active`);
}

async function cursorTo(side: Side, name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 20; i++) {
    if ((await page.textContent(`.panel.${side} .row.cur .nm`)) === name) return;
    await page.keyboard.press('ArrowDown');
  }
  throw new Error(`no row ${name}`);
}

function pathIs(side: Side, path: string): Promise<unknown> {
  return page.waitForFunction(([s, p]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent === p, [side, path]);
}

// Puts a panel into a folder of the home folder.
async function goTo(side: Side, folder: string): Promise<void> {
  await focusPanel(side);
  const path = await page.textContent(`.panel.${side} .hdr .path`);
  if (path !== home) {
    await page.keyboard.press('Backspace');
    await pathIs(side, home);
  }
  await cursorTo(side, folder);
  await page.keyboard.press('Enter');
  await pathIs(side, join(home, folder));
}

async function dialogTitled(title: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title);
}

function promptLabel(): Promise<string | null> {
  return page.textContent('.overlay:last-child .lbl');
}

async function answerPrompt(title: string, text: string): Promise<void> {
  await dialogTitled(title);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

function toastIs(text: string): Promise<unknown> {
  return page.waitForFunction((t) => document.querySelector('.toast.show')?.textContent === t, text);
}

const file = (...parts: string[]) => readFileSync(join(home, ...parts));

// The processes a process started that still run: the core starts one for each key it derives.
function childProcesses(pid: number): string[] {
  return readdirSync(`/proc/${pid}/task`).flatMap((task) => readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean));
}

// Views an entry of the archive open in the right panel with F3; the first 12 characters it shows.
async function viewedStart(name: string): Promise<string | undefined> {
  await cursorTo('right', name);
  await page.keyboard.press('F3');
  await page.waitForSelector('.v-content pre.v-text');
  const start = await page.$eval('.v-content', (e) => e.textContent?.slice(0, 12));
  await page.keyboard.press('Escape');
  await page.waitForSelector('.viewer', { state: 'detached' });
  return start;
}

describe('.dvx archives in the page', () => {
  it('Alt+F5 packs marked files at level 5 with a password while the job window shows the progress moving', async () => {
    await goTo('right', 'out');
    await goTo('left', 'src');
    await cursorTo('left', 'sub');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Insert');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    expect(await page.textContent('.overlay:last-child .intro')).toBe(`Pack 4 items from C:${home}/src\ninto C:${home}/out`);
    expect(await page.$$eval('.overlay:last-child select', (els) => els.map((e) => (e as HTMLSelectElement).value))).toEqual(['dvx', '5']);
    await page.keyboard.type('bundle');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await dialogTitled('Password');
    expect(await promptLabel()).toBe('Type the password again:');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');

    // What the job window shows until it goes away.
    const shown = new Set<string>();
    await page.waitForSelector('.jobwin');
    while (await page.$('.jobwin')) {
      const line = await page.evaluate(() => `${document.querySelector('.jobwin .prog-file')?.textContent}|${document.querySelector('.jobwin .prog-info')?.textContent}`);
      shown.add(line);
      await page.waitForTimeout(100);
    }
    await toastIs('Packed: 4 items.');
    const compressing = [...shown].filter((line) => line.startsWith('bundle.dvx  -  Compressing...|') && / bytes/.test(line));
    expect(new Set(compressing.map((line) => line.split('|')[1].split('  -  ')[1])).size).toBeGreaterThan(1);
    expect(readFileSync(join(home, 'out', 'bundle.dvx')).length).toBeGreaterThan(0);
    expect(await page.textContent('.panel.right .row.cur .nm')).toBe('bundle.dvx');
    expect(await page.$$eval('.panel.left .row.sel', (els) => els.length)).toBe(0);
  });

  it('Enter opens the archive as a folder, asking the password again after a wrong one', async () => {
    await focusPanel('right');
    await cursorTo('right', 'bundle.dvx');
    await page.keyboard.press('Enter');
    await dialogTitled('Password');
    expect(await promptLabel()).toBe('Password of "bundle.dvx":');
    await page.keyboard.type('not the password');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .lbl')?.textContent?.startsWith('Wrong password'));
    expect(await promptLabel()).toBe('Wrong password, try again.\nPassword of "bundle.dvx":');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await pathIs('right', `${home}/out/bundle.dvx`);
    expect(await names('right')).toEqual(['..', 'sub', 'a.txt', 'b.bin', 'log.txt']);
  });

  it('F3 views an entry of the open archive', async () => {
    expect(await viewedStart('a.txt')).toBe('alpha\nalpha\n');
  });

  it('F5 copies two marked entries out; their bytes equal the originals', async () => {
    await goTo('left', 'copies');
    await focusPanel('right');
    await cursorTo('right', 'a.txt');
    await page.keyboard.press('Insert');
    await page.keyboard.press('Insert');
    await page.keyboard.press('F5');
    await dialogTitled('Copy 2 items');
    await page.keyboard.press('Enter');
    await toastIs('Copy: 2 items.');
    expect(readdirSync(join(home, 'copies')).sort()).toEqual(['a.txt', 'b.bin']);
    expect(file('copies', 'a.txt').equals(file('src', 'a.txt'))).toBe(true);
    expect(file('copies', 'b.bin').equals(file('src', 'b.bin'))).toBe(true);
    await expect.poll(() => names('left')).toEqual(['..', 'a.txt', 'b.bin']);
  });

  it('Alt+F9 unpacks the archive into a folder of its own, equal to the source', async () => {
    await goTo('left', 'unpacked');
    await focusPanel('right');
    await page.keyboard.press('Backspace');
    await pathIs('right', `${home}/out`);
    expect(await page.textContent('.panel.right .row.cur .nm')).toBe('bundle.dvx');
    await page.keyboard.press('Alt+F9');
    await dialogTitled('Unpack (Alt+F9)');
    expect(await page.textContent('.overlay:last-child .intro')).toBe(`Unpack 1 archive\ninto C:${home}/unpacked`);
    await page.keyboard.press('Space');
    await page.keyboard.press('Enter');
    // the right panel's history still holds the archive, opened with its password
    await toastIs('Unpacked: 4 items.');
    execFileSync('diff', ['-r', join(home, 'src'), join(home, 'unpacked', 'bundle')]);
  });

  it('a pack into zip gives a file that unzip accepts', async () => {
    await goTo('left', 'src');
    await cursorTo('left', 'sub');
    await page.keyboard.press('Insert');
    await page.keyboard.press('Insert');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    await page.keyboard.type('plain');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === 'plain.zip');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await toastIs('Packed: 3 items.');
    expect(execFileSync('unzip', ['-t', join(home, 'out', 'plain.zip')]).toString()).toContain('No errors detected');
    expect(execFileSync('unzip', ['-p', join(home, 'out', 'plain.zip'), 'sub/c.txt']).toString()).toBe('gamma');
  });

  it('a dangling link among the sources is reported as a problem of the pack', async () => {
    await focusPanel('left');
    await page.keyboard.press('Backspace');
    await pathIs('left', home);
    await cursorTo('left', 'linked');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Enter');
    await dialogTitled('Packed: 1 problem');
    expect(await page.textContent('.overlay:last-child .msg p')).toBe(`"${join(home, 'linked', 'dangling')}" is a symbolic link and was not packed`);
    await page.keyboard.press('Enter');
    expect(readdirSync(join(home, 'out'))).toContain('linked.dvx');
  });

  it('a pack in the background keeps its own figures while another archive is opened and viewed', async () => {
    const packInfo = () => page.evaluate(() => document.querySelector('.job-tray .jobwin .prog-info')?.textContent ?? '');
    const bytesDone = (info: string) => /([\d\u00a0]+) \/ [\d\u00a0]+ bytes/.exec(info)?.[1];
    await goTo('left', 'big');
    await cursorTo('left', 'noise.bin');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    await page.keyboard.type('busy');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => / [1-9][\d\u00a0]* \/ [\d\u00a0]+ bytes/.test(document.querySelector('.jobwin .prog-info')?.textContent ?? ''));
    await page.keyboard.press('F2');
    await page.waitForSelector('.job-tray .jobwin');

    await focusPanel('right');
    await cursorTo('right', 'bundle.dvx');
    await page.keyboard.press('Enter');
    await answerPrompt('Password', PASSWORD);
    await pathIs('right', `${home}/out/bundle.dvx`);
    expect(await viewedStart('a.txt')).toBe('alpha\nalpha\n');

    // The figures the pack shows after the other archive's calls are still the pack's own.
    const seen = bytesDone(await packInfo());
    await page.waitForFunction((shown) => {
      const info = document.querySelector('.job-tray .jobwin .prog-info')?.textContent ?? '';
      return /([\d\u00a0]+) \/ [\d\u00a0]+ bytes/.exec(info)?.[1] !== shown;
    }, seen);
    const info = await packInfo();
    expect(info).toMatch(/^[01] \/ 1 items/);
    expect(info).toMatch(/ [1-9][\d\u00a0]* \/ 209\u00a0715\u00a0200 bytes/);

    await page.click('.job-tray .jobwin .job-cancel');
    await toastIs('Packing cancelled.');
    expect(readdirSync(join(home, 'out'))).not.toContain('busy.dvx');
    await page.keyboard.press('Backspace');
    await pathIs('right', `${home}/out`);
  });

  // A header may ask for a GiB over 64 passes, within the bounds: with a wrong password that is a minute of work
  // in the core before the retry question. The listing is a job: Esc ends it and the core's derivation with it,
  // and the panel going elsewhere (the job sent to the tray) ends it too, with no question for a place it left.
  it('the key of a hostile header is made in a job that Esc stops at once, as leaving the archive does', async () => {
    const hostile = Buffer.from(file('out', 'bundle.dvx'));
    hostile.writeUInt32LE(1 << 20, 12);
    hostile.writeUInt32LE(64, 16);
    writeFileSync(join(home, 'out', 'hostile.dvx'), hostile);
    const derivations = () => childProcesses(server.process.pid!).length;
    await goTo('right', 'out');
    const open = async () => {
      await cursorTo('right', 'hostile.dvx');
      await page.keyboard.press('Enter');
      await answerPrompt('Password', 'any password at all');
      await page.waitForFunction(() => document.querySelector('.jobwin .prog-file')?.textContent === 'Making the key from the password...');
      expect(await page.textContent('.jobwin .job-name')).toBe('Opening');
      await expect.poll(derivations).toBe(1);
    };

    await open();
    const esc = Date.now();
    await page.keyboard.press('Escape');
    await page.waitForSelector('.jobwin', { state: 'detached' });
    const stopped = Date.now() - esc;
    await expect.poll(derivations).toBe(0);
    // generous: without the cancel the derivation runs for a minute, then asks again
    expect(stopped).toBeLessThan(3000);
    expect(await page.$('.overlay .dlg-title')).toBeNull();
    expect(await page.textContent('.panel.right .hdr .path')).toBe(`${home}/out`);

    await open();
    await page.keyboard.press('F2');
    await page.waitForSelector('.job-tray .jobwin');
    await page.keyboard.press('Backspace');
    await pathIs('right', home);
    await page.waitForSelector('.jobwin', { state: 'detached' });
    await expect.poll(derivations).toBe(0);
    expect(await page.$('.overlay .dlg-title')).toBeNull();
    await goTo('right', 'out');
  });

  it('P holds a pack of 200 MiB over an old archive; one cancel then leaves the folder as it was', async () => {
    const before = readdirSync(join(home, 'out')).sort();
    const cancels: string[] = [];
    const countCancels = (request: Request) => {
      const sent = `${request.url()}\n${request.postData() ?? ''}`;
      for (const found of sent.match(/\b(?:fs|dvx)_cancel\b/g) ?? []) cancels.push(found);
    };
    page.on('request', countCancels);
    const bytesShown = () => page.evaluate(() => /([\d\u00a0]+) \/ [\d\u00a0]+ bytes/.exec(document.querySelector('.jobwin .prog-info')?.textContent ?? '')?.[1]);
    await goTo('left', 'big');
    await cursorTo('left', 'noise.bin');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Enter');
    await dialogTitled('File exists');
    await page.keyboard.press('o');
    await page.waitForFunction(() => / [1-9][\d\u00a0]* \/ [\d\u00a0]+ bytes/.test(document.querySelector('.jobwin .prog-info')?.textContent ?? ''));
    await page.keyboard.press('p');
    await page.waitForSelector('.jobwin.paused');
    const held = await standsStill(bytesShown);
    await page.keyboard.press('p');
    await page.waitForFunction((shown) => {
      const now = /([\d\u00a0]+) \/ [\d\u00a0]+ bytes/.exec(document.querySelector('.jobwin .prog-info')?.textContent ?? '')?.[1];
      return now !== undefined && now !== shown;
    }, held);
    await page.keyboard.press('Escape');
    await toastIs('Packing cancelled.');
    // the cancel goes out with the next batch of calls, which may leave after the job has ended in the page
    await expect.poll(() => cancels).toEqual(['fs_cancel']);
    page.off('request', countCancels);
    // the core removes its part file as the cancel reaches the pack
    await expect.poll(() => readdirSync(join(home, 'out')).sort()).toEqual(before);
    expect(file('out', 'noise.dvx').toString()).toBe(OLD_ARCHIVE);
    expect(pageErrors).toEqual([]);
  });
});
