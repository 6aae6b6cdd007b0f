// Drives that come and go, in a private mount namespace of the server's own (where the machine allows one: as
// root): memory cards under /mnt, one taken out and another put in while a panel shows the first, on a letter of
// its own or in the first one's slot, or in a folder the panel reached through C:. A command the page meant for
// the first card never reaches another one, nor does the editor's save of a file read from it; the panel says so
// and lists the letter anew. A card taken out for good sends its panel to the start drive's root within a
// second, where keys pressed before that do nothing; one put back within a moment is listed again in place. A
// drive that never answers (a FUSE file system whose
// daemon reads none of its requests) costs only itself: each look into it says so after a few seconds, or at once
// while an earlier one still waits, a search in it ends at Esc, and the page goes on answering on every other
// drive.
import { execFileSync, spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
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

  let serverOut = '';

  beforeAll(async () => {
    const setup = `mount --make-rprivate / && mount -t tmpfs qv /mnt && ${insert('a', 'b', 'c')}`;
    ({ server, browser, page } = await openApp(home, pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
    server.process.stdout!.on('data', (chunk: Buffer) => (serverOut += chunk.toString()));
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

  it('moves the panel of a card taken out to the start drive\'s root within a second of its going, without a key', async () => {
    const keys = panelKeys(page);
    inNamespace('mkdir -p /mnt/zgone && mount -t tmpfs g /mnt/zgone && mkdir /mnt/zgone/DCIM && printf g > /mnt/zgone/DCIM/img.jpg');
    await showLastCard(page);
    inNamespace('umount /mnt/zgone && rmdir /mnt/zgone');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'C:', null, { timeout: 1000 });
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

  // Each action on the left panel's victim.txt in C:/mnt/pen, with another pen mounted there before the key (F3
  // and Enter ask nothing) or while the action's question is open: none of it reaches the pen now there, the
  // refusal is told, and the panel lists that pen.
  it('refuses F3, Enter, F7, Alt+F5 to a .dvx, F8 and Shift+F6 in a folder under C: once another disk is mounted there', async () => {
    const keys = panelKeys(page);
    const pen = (name: string) => `mount -t tmpfs ${name} /mnt/pen && printf ${name} > /mnt/pen/victim.txt && touch /mnt/pen/${name}`;
    const refused = 'The drive C: changed; the panel was reloaded';
    // What the viewer shows, once it shows something.
    const viewed = async () => {
      const shown = await page.waitForFunction(() => {
        const text = document.querySelector('.v-content')?.textContent;
        return text && text !== 'Loading...' ? text : null;
      });
      await page.keyboard.press('Escape');
      await page.waitForSelector('.overlay', { state: 'detached' });
      return shown.jsonValue() as Promise<string>;
    };
    const steps: { key: string; asked?: string; answer?: string }[] = [
      { key: 'F3' },
      { key: 'Enter' },
      { key: 'F7', asked: 'New folder', answer: 'made' },
      { key: 'Alt+F5', asked: 'Pack (Alt+F5)' },
      { key: 'F8', asked: 'Delete' },
      { key: 'Shift+F6', asked: 'Rename', answer: 'renamed' },
    ];
    inNamespace(`mkdir -p /mnt/pen && ${pen('pen0')}`);
    await keys.upTo('left', '/');
    await keys.enter('left', 'mnt');
    await keys.enter('left', 'pen');
    await keys.upTo('right', home);
    for (const [index, { key, asked, answer }] of steps.entries()) {
      const now = `pen${index + 1}`;
      const swap = () => inNamespace(`umount /mnt/pen && ${pen(now)}`);
      await keys.cursorTo('left', 'victim.txt');
      await keys.clearToast();
      if (!asked) swap();
      await page.keyboard.press(key);
      if (asked) {
        await keys.dialogTitled(asked);
        if (answer) await page.keyboard.type(answer);
        swap();
        await page.keyboard.press('Enter');
        await page.waitForFunction((title) => document.querySelector('.overlay:last-child .dlg-title')?.textContent !== title, asked);
      }
      // told in the viewer, else as a toast or among the problems of the job's report
      const told = key === 'F3' ? await viewed() : JSON.stringify(await keys.reportBox());
      expect(told, key).toContain(refused);
      expect(inNamespace('ls /mnt/pen; cat /mnt/pen/victim.txt'), key).toBe(`${now}\nvictim.txt\n${now}`);
      expect(readdirSync(home).filter((name) => name.startsWith('victim')), key).toEqual([]);
      await keys.cursorTo('left', now);
    }
    expect(serverOut).not.toContain('"sys_open"');
  });

  it('refuses the F4 save of a file in a folder under C: once another disk, whose file has its size and time, is mounted there', async () => {
    const keys = panelKeys(page);
    // both sticks hold a victim.txt of five bytes with one time
    const stick = (name: string, text: string) => `mount -t tmpfs ${name} /mnt/stick && printf ${text} > /mnt/stick/victim.txt && touch -d @1700000000 /mnt/stick/victim.txt`;
    inNamespace(`(umount /mnt/stick || true) && mkdir -p /mnt/stick && ${stick('seventh', 'first')}`);
    await keys.upTo('left', '/');
    await keys.enter('left', 'mnt');
    await keys.enter('left', 'stick');
    await keys.cursorTo('left', 'victim.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-line');
    await page.keyboard.type('mine ');
    inNamespace(`umount /mnt/stick && ${stick('eighth', 'other')}`);
    await page.keyboard.press('Control+s');
    // what lies there now is not the file read; written over anyway, it is refused as another disk's
    const asked = await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent ?? (document.querySelector('.v-info')?.textContent === 'saved' && 'saved'));
    expect(await asked.jsonValue()).toBe('Changed on disk');
    await page.keyboard.press('o');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent?.startsWith('save failed: '));
    expect(await page.textContent('.v-info')).toBe('save failed: The drive C: changed; the panel was reloaded');
    expect(inNamespace('cat /mnt/stick/victim.txt')).toBe('other');
    await page.keyboard.press('Escape');
    await keys.dialogTitled('Unsaved changes');
    await page.keyboard.press('d');
    await page.waitForSelector('.editor', { state: 'detached' });
    expect(inNamespace('cat /mnt/stick/victim.txt')).toBe('other');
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
  const daemons: ChildProcess[] = [];
  const pageErrors: string[] = [];
  const home = tempHome();

  // Mounts at `path` a FUSE file system whose daemon holds the FUSE device and never reads from it: every look
  // into the mount waits until the daemon goes. Mounted by the system call itself (`mount -i`): the helper that
  // fuse3 installs would take `silent` for the program to run.
  async function holdSilent(path: string): Promise<void> {
    const mountSilent = `exec 3<>/dev/fuse && mount -i -t fuse -o fd=3,rootmode=40000,user_id=0,group_id=0 silent ${path} && exec sleep infinity`;
    daemons.push(spawn('nsenter', ['-t', String(server.process.pid), '-m', 'sh', '-c', mountSilent], { stdio: 'ignore' }));
    const mounted = () => execFileSync('nsenter', ['-t', String(server.process.pid), '-m', 'cat', '/proc/self/mountinfo'], { encoding: 'utf8' }).includes(` ${path} `);
    for (let i = 0; i < 500 && !mounted(); i++) await new Promise((resolve) => setTimeout(resolve, 10));
    expect(mounted()).toBe(true);
  }

  beforeAll(async () => {
    mkdirSync(join(home, 'docs'));
    const setup = 'mount --make-rprivate / && mount -t tmpfs qv /mnt && mkdir /mnt/card /mnt/silent /mnt/held && mount -t tmpfs card /mnt/card && printf ok > /mnt/card/ok.txt';
    ({ server, browser, page } = await openApp(home, pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
    await holdSilent('/mnt/silent');
  });

  afterAll(async () => {
    // its device closed, the mount answers every waiting call with an error
    for (const daemon of daemons) daemon.kill();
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

  it('leaves the other panel answering within a second of Esc on a search (Alt+F7) where the drive stopped answering', async () => {
    const keys = panelKeys(page);
    await keys.upTo('right', home);
    await keys.cursorTo('right', 'docs');
    await keys.focusPanel('left');
    await run('cd C:/mnt/held');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'C:');
    await keys.pathIs('left', '/mnt/held');
    // The panel lists the folder; then the drive mounted there stops answering.
    await holdSilent('/mnt/held');
    await page.keyboard.press('Alt+F7');
    await keys.dialogTitled('Search (Alt+F7)');
    await page.keyboard.press('Enter');
    await keys.dialogTitled('Searching');
    await page.keyboard.press('Escape');
    // The page takes only Esc until the search has ended; from then on Tab moves to the other panel.
    const escaped = Date.now();
    while (!(await page.$('.panel.right.active'))) {
      expect(Date.now() - escaped).toBeLessThan(1000);
      await page.keyboard.press('Tab');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction((p) => document.querySelector('.panel.right .hdr .path')?.textContent === p, join(home, 'docs'), { timeout: 1000 });
  });
});
