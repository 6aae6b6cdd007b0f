// Drives that come and go, in a private mount namespace of the server's own (where the machine allows one: as
// root): memory cards under /mnt, one taken out and another put in while a panel shows the first, on a letter of
// its own or in the first one's slot, or in a folder the panel reached through C:. A command the page meant for
// the first card never reaches another one; the panel says so and lists the letter anew. A card taken out for
// good sends its panel to the start drive's root at once, where keys pressed before that do nothing; one put back
// within a moment is listed again in place. A drive that never answers (a FUSE file system whose
// daemon reads none of its requests) costs only itself: each look into it says so after a few seconds, or at once
// while an earlier one still waits, and the page goes on answering on every other drive.
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

const namespaces = process.getuid?.() === 0 && spawnSync('unshare', ['--mount', 'true']).status === 0;

// Puts memory cards (each with DCIM/img.jpg saying whose it is) in under /mnt, which is the namespace's own.
const insert = (...cards: string[]) =>
  cards.map((c) => `mkdir -p /mnt/${c} && mount -t tmpfs ${c} /mnt/${c} && mkdir /mnt/${c}/DCIM && printf ${c} > /mnt/${c}/DCIM/img.jpg`).join(' && ');

// The drive picker lists the drives again; a card put in takes the first free letter, the last one listed, which
// the left panel then shows (from its root, whichever folder of it the panel showed last), with the cursor on the
// card's photo. Answers the letter.
async function showLastCard(page: Page): Promise<string> {
  const keys = panelKeys(page);
  const listed = page.waitForResponse((r) => r.url().endsWith('/fs_info'));
  await page.keyboard.press('Alt+F1');
  await listed;
  await keys.dialogTitled('Drives (Alt+F1 / Alt+F2)');
  const letter = await page.evaluate(() =>
    [...document.querySelectorAll('.overlay .pick-label')].map((e) => e.textContent ?? '').filter((t) => /^[A-Z]:$/.test(t)).pop()!,
  );
  while ((await page.textContent('.overlay .pick-row.on .pick-label')) !== letter) {
    const before = await page.textContent('.overlay .pick-row.on .pick-label');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((b) => document.querySelector('.overlay .pick-row.on .pick-label')?.textContent !== b, before);
  }
  await page.keyboard.press('Enter');
  await page.waitForFunction((l) => document.querySelector('.panel.left .hdr .drive')?.textContent === l, letter);
  await keys.upTo('left', '/');
  await keys.enter('left', 'DCIM');
  await keys.cursorTo('left', 'img.jpg');
  return letter;
}

describe.skipIf(!namespaces)('memory cards that come and go', () => {
  let server: Server;
  let browser: Browser;
  let page: Page;
  const pageErrors: string[] = [];
  const home = tempHome();

  // Runs a shell line in the server's mount namespace.
  const inNamespace = (line: string) => execFileSync('nsenter', ['-t', String(server.process.pid), '-m', 'sh', '-c', line], { encoding: 'utf8' });

  beforeAll(async () => {
    const setup = `mount --make-rprivate / && mount -t tmpfs qv /mnt && ${insert('a', 'b', 'c')}`;
    ({ server, browser, page } = await openApp(home, pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
  });

  afterAll(async () => {
    await browser?.close();
    server?.process.kill();
    expect(pageErrors).toEqual([]);
  });

  // Shift+F8 of the entry under the left panel's cursor, asked about `item` in `place`; the question stays open.
  async function askToDelete(place: string, item: string): Promise<void> {
    const keys = panelKeys(page);
    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    const lines = await page.$$eval('.overlay:last-child .msg p', (els) => els.map((e) => e.textContent));
    expect(lines.slice(0, 2)).toEqual([`Delete 1 item from ${place}?`, `  ${item}`]);
  }

  it('refuses to delete a photo on the card that took the letter, and lists that card in the panel', async () => {
    const keys = panelKeys(page);
    // C is /, D the namespace's /mnt, E card a.
    await page.keyboard.press('Alt+F1');
    await keys.dialogTitled('Drives (Alt+F1 / Alt+F2)');
    await page.waitForFunction(() => document.querySelector('.overlay .pick-row.on .pick-label')?.textContent === 'C:');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'E:');
    await keys.enter('left', 'DCIM');
    await keys.cursorTo('left', 'img.jpg');

    // Card a comes out and card d goes in while the question is open; the drive list sees it on its own.
    await askToDelete('E:/DCIM', 'img.jpg');
    const listed = page.waitForResponse((r) => r.url().endsWith('/fs_info'));
    inNamespace(`umount /mnt/a && ${insert('d')}`);
    await listed;
    await page.keyboard.press('Enter');
    const report = await keys.reportBox();
    expect(JSON.stringify(report)).toContain('The drive E: changed; the panel was reloaded');
    expect(inNamespace('cat /mnt/b/DCIM/img.jpg /mnt/c/DCIM/img.jpg /mnt/d/DCIM/img.jpg')).toBe('bcd');
    // The panel shows the card on E now, the one a further Shift+F8 would reach.
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent === '/DCIM');
    await keys.cursorTo('left', 'img.jpg');
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    await keys.toastIs('Deleted: 1 item.');
    expect(inNamespace('ls /mnt/d/DCIM; cat /mnt/b/DCIM/img.jpg')).toBe('b');
  });

  it('refuses to delete a photo on the card put into the slot of the shown one, which took its device number', async () => {
    const keys = panelKeys(page);
    const card = (name: string) => `mount -t tmpfs ${name} /mnt/slot && mkdir /mnt/slot/DCIM && printf ${name} > /mnt/slot/DCIM/img.jpg`;
    inNamespace(`mkdir -p /mnt/slot && ${card('e')}`);
    const letter = await showLastCard(page);

    // Card e comes out and card f goes into its slot, on card e's device number, while the question is open.
    await askToDelete(`${letter}/DCIM`, 'img.jpg');
    const device = inNamespace('mountpoint -d /mnt/slot');
    inNamespace(`umount /mnt/slot && ${card('f')}`);
    expect(inNamespace('mountpoint -d /mnt/slot')).toBe(device);
    await page.keyboard.press('Enter');
    const report = await keys.reportBox();
    expect(JSON.stringify(report)).toContain(`The drive ${letter} changed; the panel was reloaded`);
    expect(inNamespace('cat /mnt/slot/DCIM/img.jpg')).toBe('f');
  });

  it('moves the panel of a card taken out to the start drive\'s root as soon as it is gone, without a key', async () => {
    const keys = panelKeys(page);
    inNamespace('mkdir -p /mnt/zgone && mount -t tmpfs g /mnt/zgone && mkdir /mnt/zgone/DCIM && printf g > /mnt/zgone/DCIM/img.jpg');
    await showLastCard(page);
    inNamespace('umount /mnt/zgone && rmdir /mnt/zgone');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'C:');
    await keys.pathIs('left', '/');
  });

  it('refuses Shift+F8, F5 and F6 in a folder under C: once another disk is mounted there, and lists it anew', async () => {
    const keys = panelKeys(page);
    // each stick holds a victim and an entry named after itself, by which the panel shows which one it lists
    const stick = (name: string) => `mount -t tmpfs ${name} /mnt/stick && printf ${name} > /mnt/stick/victim.txt && touch /mnt/stick/${name}`;
    const shows = (name: string) => keys.cursorTo('left', name);
    inNamespace(`mkdir -p /mnt/stick && ${stick('first')}`);
    writeFileSync(join(home, 'payload.txt'), 'payload');
    await keys.upTo('left', '/');
    await keys.enter('left', 'mnt');
    await keys.enter('left', 'stick');
    await keys.cursorTo('left', 'victim.txt');
    await keys.upTo('right', home);
    const refused = 'The drive C: changed; the panel was reloaded';

    // Another stick is mounted on the folder the left panel lists; nothing lists it meanwhile.
    inNamespace(`umount /mnt/stick && ${stick('second')}`);
    await keys.focusPanel('left');
    await askToDelete('C:/mnt/stick', 'victim.txt');
    await page.keyboard.press('Enter');
    expect(JSON.stringify(await keys.reportBox())).toContain(refused);
    expect(inNamespace('cat /mnt/stick/victim.txt')).toBe('second');
    await shows('second');

    // F5 and F6 of a file onto the panel's folder, asked about before yet another stick is mounted there.
    for (const [key, title, name] of [['F5', 'Copy (F5)', 'third'], ['F6', 'Move (F6)', 'fourth']] as const) {
      await keys.cursorTo('right', 'payload.txt');
      await keys.clearToast();
      await page.keyboard.press(key);
      await keys.dialogTitled(title);
      inNamespace(`umount /mnt/stick && ${stick(name)}`);
      await page.keyboard.press('Enter');
      expect(JSON.stringify(await keys.reportBox()), key).toContain(refused);
      expect(inNamespace('ls /mnt/stick'), key).toBe(`${name}\nvictim.txt\n`);
      expect(existsSync(join(home, 'payload.txt')), key).toBe(true);
      await shows(name);
    }
    // the panel lists the stick now there, on which a delete acts
    await keys.cursorTo('left', 'victim.txt');
    await askToDelete('C:/mnt/stick', 'victim.txt');
    await page.keyboard.press('Enter');
    await keys.toastIs('Deleted: 1 item.');
    expect(inNamespace('ls /mnt/stick')).toBe('fourth\n');
  });
});

describe.skipIf(!namespaces)('a card taken out while keys are typed', () => {
  let server: Server;
  let browser: Browser;
  let page: Page;
  let cdp: CDPSession;
  const pageErrors: string[] = [];
  const home = tempHome();
  // the card's content lies in the home folder, so that mounting it again brings it back as it was; its mount
  // folder sorts last, so that it is the last drive listed
  const putIn = `mount --bind ${join(home, 'card')} /mnt/zcard`;
  const inNamespace = (line: string) => execFileSync('nsenter', ['-t', String(server.process.pid), '-m', 'sh', '-c', line], { encoding: 'utf8' });
  const shown = () => page.evaluate(() => `${document.querySelector('.panel.left .hdr .drive')?.textContent} ${document.querySelector('.panel.left .hdr .path')?.textContent} ${document.querySelector('.panel.left .row.cur .nm')?.textContent}`);

  beforeAll(async () => {
    mkdirSync(join(home, 'card', 'DCIM'), { recursive: true });
    writeFileSync(join(home, 'card', 'DCIM', 'img.jpg'), 'photo');
    const setup = `mount --make-rprivate / && mount -t tmpfs qv /mnt && mkdir /mnt/zcard && ${putIn}`;
    ({ server, browser, page } = await openApp(home, pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
    cdp = await page.context().newCDPSession(page);
  });

  afterAll(async () => {
    await browser?.close();
    server?.process.kill();
    expect(pageErrors).toEqual([]);
  });

  // Once the page has seen the card go, which it tells by listing the drives again.
  async function takenOut(): Promise<void> {
    const listed = page.waitForResponse((r) => r.url().endsWith('/fs_info'));
    inNamespace('umount /mnt/zcard');
    await listed;
  }

  it('is listed again in place when it is back within a moment', async () => {
    const letter = await showLastCard(page);
    await takenOut();
    inNamespace(putIn);
    // the page looks again once the moment has passed
    await page.waitForResponse((r) => r.url().endsWith('/fs_info'));
    await panelKeys(page).pathIs('left', '/DCIM');
    expect(await shown()).toBe(`${letter} /DCIM img.jpg`);
  });

  it("keys pressed before its panel moved to the start drive's root do not act there; keys pressed after do", async () => {
    await showLastCard(page);
    const pressedAt = Date.now() / 1000;
    await takenOut();
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'C:');
    await panelKeys(page).pathIs('left', '/');
    const first = await shown();
    // Down and Shift+F8, pressed while the card was still shown, reach the page only now
    for (const [key, virtual, modifiers] of [['ArrowDown', 40, 0], ['F8', 119, 8]] as const) {
      for (const type of ['rawKeyDown', 'keyUp'] as const) {
        await cdp.send('Input.dispatchKeyEvent', { type, key, code: key, windowsVirtualKeyCode: virtual, modifiers, timestamp: pressedAt });
      }
    }
    expect([await shown(), await page.$('.overlay')]).toEqual([first, null]);
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((before) => document.querySelector('.panel.left .row.cur .nm')?.textContent !== before, first.split(' ')[2]);
    inNamespace(putIn);
  });
});

describe.skipIf(!namespaces || !existsSync('/dev/fuse'))('a drive that never answers', () => {
  let server: Server;
  let browser: Browser;
  let page: Page;
  let daemon: ChildProcess | undefined;
  const pageErrors: string[] = [];

  beforeAll(async () => {
    const setup = 'mount --make-rprivate / && mount -t tmpfs qv /mnt && mkdir /mnt/card /mnt/silent && mount -t tmpfs card /mnt/card && printf ok > /mnt/card/ok.txt';
    ({ server, browser, page } = await openApp(tempHome(), pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
    // The daemon holds the FUSE device and never reads from it: every look into the mount waits until it goes.
    const mountSilent = 'exec 3<>/dev/fuse && mount -t fuse -o fd=3,rootmode=40000,user_id=0,group_id=0 silent /mnt/silent && exec sleep infinity';
    daemon = spawn('nsenter', ['-t', String(server.process.pid), '-m', 'sh', '-c', mountSilent], { stdio: 'ignore' });
    const mounted = () => execFileSync('nsenter', ['-t', String(server.process.pid), '-m', 'cat', '/proc/self/mountinfo'], { encoding: 'utf8' }).includes(' /mnt/silent ');
    for (let i = 0; i < 500 && !mounted(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
    expect(mounted()).toBe(true);
  });

  afterAll(async () => {
    // its device closed, the mount answers every waiting call with an error
    daemon?.kill();
    await browser?.close();
    server?.process.kill();
    expect(pageErrors).toEqual([]);
  });

  async function run(line: string): Promise<void> {
    await page.keyboard.type(line);
    await page.evaluate(() => void document.querySelector('.toast')?.replaceChildren());
    await page.keyboard.press('Enter');
  }

  it('says "not responding" to each of six tries to enter it, and answers on the other drives at once', async () => {
    const keys = panelKeys(page);
    const [drive, path] = [await page.textContent('.panel.left .hdr .drive'), await page.textContent('.panel.left .hdr .path')];
    // The drive picker names the silent mount as the one network drive.
    await page.keyboard.press('Alt+F1');
    const silent = await page.waitForFunction(() => {
      const rows = [...document.querySelectorAll('.overlay .pick-row')].filter((row) => row.querySelector('.pick-hint')?.textContent === 'network drive');
      return rows.length === 1 ? rows[0]!.querySelector('.pick-label')!.textContent : null;
    });
    const letter = (await silent.jsonValue()) as string;
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    for (let i = 0; i < 6; i++) {
      await run(`cd ${letter}/`);
      await keys.toastIs(`${letter}/ is not responding`);
    }
    expect([await page.textContent('.panel.left .hdr .drive'), await page.textContent('.panel.left .hdr .path')]).toEqual([drive, path]);
    await run('cd E:/');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'E:', null, { timeout: 1000 });
    await keys.cursorTo('left', 'ok.txt');
    await page.keyboard.press('Alt+F1');
    await page.waitForSelector('.overlay .pick-row', { timeout: 1000 });
    await page.keyboard.press('Escape');
  });
});
