// Drives that come and go, in a private mount namespace of the server's own (where the machine allows one: as
// root): memory cards under /mnt, one taken out and another put in while a panel shows the first, on a letter of
// its own or in the first one's slot. A command the page meant for the first card never reaches another one; the
// panel says so and lists the letter anew. A card taken out for good sends its panel to the start drive's root.
import { execFileSync, spawnSync } from 'node:child_process';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

const namespaces = process.getuid?.() === 0 && spawnSync('unshare', ['--mount', 'true']).status === 0;

// Puts memory cards (each with DCIM/img.jpg saying whose it is) in under /mnt, which is the namespace's own.
const insert = (...cards: string[]) =>
  cards.map((c) => `mkdir -p /mnt/${c} && mount -t tmpfs ${c} /mnt/${c} && mkdir /mnt/${c}/DCIM && printf ${c} > /mnt/${c}/DCIM/img.jpg`).join(' && ');

describe.skipIf(!namespaces)('memory cards that come and go', () => {
  let server: Server;
  let browser: Browser;
  let page: Page;
  const pageErrors: string[] = [];

  // Runs a shell line in the server's mount namespace.
  const inNamespace = (line: string) => execFileSync('nsenter', ['-t', String(server.process.pid), '-m', 'sh', '-c', line], { encoding: 'utf8' });

  beforeAll(async () => {
    const setup = `mount --make-rprivate / && mount -t tmpfs qv /mnt && ${insert('a', 'b', 'c')}`;
    ({ server, browser, page } = await openApp(tempHome(), pageErrors, {
      within: ['unshare', '--mount', 'sh', '-c', `${setup} && exec "$@"`, 'sh'],
    }));
  });

  afterAll(async () => {
    await browser?.close();
    server?.process.kill();
    expect(pageErrors).toEqual([]);
  });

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

    // Card a comes out and card d goes in; the drive picker lists the drives again.
    inNamespace(`umount /mnt/a && ${insert('d')}`);
    const listed = page.waitForResponse((r) => r.url().endsWith('/fs_info'));
    await page.keyboard.press('Alt+F1');
    await listed;
    await page.keyboard.press('Escape');

    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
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

  // The drive picker lists the drives again; a card put in takes the first free letter, the last one listed, which
  // the left panel then shows, with the cursor on the card's photo. Answers the letter.
  async function showLastCard(): Promise<string> {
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
    await keys.enter('left', 'DCIM');
    await keys.cursorTo('left', 'img.jpg');
    return letter;
  }

  it('refuses to delete a photo on the card put into the slot of the shown one, which took its device number', async () => {
    const keys = panelKeys(page);
    const card = (name: string) => `mount -t tmpfs ${name} /mnt/slot && mkdir /mnt/slot/DCIM && printf ${name} > /mnt/slot/DCIM/img.jpg`;
    inNamespace(`mkdir -p /mnt/slot && ${card('e')}`);
    const letter = await showLastCard();

    // Card e comes out and card f goes into its slot, on card e's device number; nothing lists the drives meanwhile.
    const device = inNamespace('mountpoint -d /mnt/slot');
    inNamespace(`umount /mnt/slot && ${card('f')}`);
    expect(inNamespace('mountpoint -d /mnt/slot')).toBe(device);

    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    const report = await keys.reportBox();
    expect(JSON.stringify(report)).toContain(`The drive ${letter} changed; the panel was reloaded`);
    expect(inNamespace('cat /mnt/slot/DCIM/img.jpg')).toBe('f');
  });

  it('moves the panel of a card taken out to the start drive\'s root once a command on it is refused', async () => {
    const keys = panelKeys(page);
    inNamespace('mkdir -p /mnt/zgone && mount -t tmpfs g /mnt/zgone && mkdir /mnt/zgone/DCIM && printf g > /mnt/zgone/DCIM/img.jpg');
    const letter = await showLastCard();
    inNamespace('umount /mnt/zgone && rmdir /mnt/zgone');

    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    const report = await keys.reportBox();
    expect(JSON.stringify(report)).toContain(`The system cannot find the drive specified (${letter}).`);
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .drive')?.textContent === 'C:');
    await keys.pathIs('left', '/');
  });
});
