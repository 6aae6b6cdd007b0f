// A zip of 2.5 MB that holds 2.5 GiB of zeros, by keyboard against the loopback server: F3 shows the
// head of the entry at once, unpacking no more of it than the viewer shows, and F5 of it is refused in
// the page's own words before anything is unpacked.
import { constants, crc32, deflateRawSync } from 'node:zlib';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

const MiB = 1024 * 1024;
const ZEROS = 2560 * MiB;

// One entry of `size` zeros (a multiple of 1 MiB): the Deflate stream of 1 MiB of zeros, made byte-aligned
// by a full flush, repeated, then one final empty block.
function zerosZip(name: string, size: number): Buffer {
  const segment = deflateRawSync(Buffer.alloc(MiB), { finishFlush: constants.Z_FULL_FLUSH });
  const packed = Buffer.concat([...Array<Buffer>(size / MiB).fill(segment), deflateRawSync(Buffer.alloc(0))]);
  const zeros = Buffer.alloc(64 * MiB);
  let crc = 0;
  for (let done = 0; done < size; done += zeros.length) crc = crc32(zeros.subarray(0, Math.min(zeros.length, size - done)), crc);
  const fileName = Buffer.from(name);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt16LE((41 << 9) | (1 << 5) | 2, 12);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(packed.length, 18);
  local.writeUInt32LE(size, 22);
  local.writeUInt16LE(fileName.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE((3 << 8) | 20, 4);
  local.copy(central, 6, 4, 30);
  central.writeUInt32LE((0o100644 << 16) >>> 0, 38);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + fileName.length, 12);
  end.writeUInt32LE(local.length + fileName.length + packed.length, 16);
  return Buffer.concat([local, fileName, packed, central, fileName, end]);
}

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  writeFileSync(join(home, 'bomb.zip'), zerosZip('zeros.bin', ZEROS));
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('a zip of 2.5 GiB of zeros', () => {
  it('F3 shows the head of the entry with its whole size', async () => {
    const keys = panelKeys(page);
    await keys.place('left', home, ['bomb.zip']);
    await keys.cursorTo('left', 'zeros.bin');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.v-text')?.textContent?.startsWith('00000000  00 00 00'));
    expect(await page.textContent('.v-info')).toBe('2\u00a0684\u00a0354\u00a0560 bytes');
    expect(await page.textContent('.v-text')).toContain('... 3\u00a0932\u00a0161 more bytes not shown');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.viewer', { state: 'detached' });
  });

  it('F5 of the entry is refused in the page\'s words before anything is unpacked', async () => {
    const keys = panelKeys(page);
    await keys.place('right', home, []);
    await keys.place('left', home, ['bomb.zip']);
    await keys.cursorTo('left', 'zeros.bin');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({
      title: 'Copy: 1 problem',
      lines: ['zeros.bin: "zeros.bin" is too large for the page to hold (2\u00a0684\u00a0354\u00a0560 bytes, at most 1\u00a0073\u00a0741\u00a0824).'],
    });
    expect(existsSync(join(home, 'zeros.bin'))).toBe(false);
  });
});
