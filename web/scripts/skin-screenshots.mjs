// Screenshots of the main screen in every built-in skin, for looking them over side by side:
//   node web/scripts/skin-screenshots.mjs OUT_DIR
// Needs the built programs (bash scripts/build.sh). Starts quorvastile-serve on a home folder of sample
// files, opens it in headless Chromium at the window's size, and for each skin chooses it in the skin
// picker (F10, arrows, Enter), marks two files and writes OUT_DIR/NN-<skin id>.png.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './serve.mjs';

const outDir = process.argv[2];
if (!outDir) {
  console.error('usage: node web/scripts/skin-screenshots.mjs OUT_DIR');
  process.exit(2);
}

function sampleHome() {
  const home = mkdtempSync(join(tmpdir(), 'qv-skins-'));
  for (const folder of ['Documents', 'Music', 'Pictures', 'Projects', 'Videos']) mkdirSync(join(home, folder));
  const files = {
    'archive.zip': 2_400_000, 'holiday.png': 830_000, 'song.mp3': 5_100_000, 'notes.txt': 1_200,
    'main.ts': 4_800, 'report.pdf': 310_000, 'setup.sh': 900, 'budget.csv': 15_000,
  };
  for (const [name, size] of Object.entries(files)) writeFileSync(join(home, name), Buffer.alloc(size));
  return home;
}


const home = sampleHome();
const { child, address } = startServer(home);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
try {
  mkdirSync(outDir, { recursive: true });
  const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  await page.goto(await address);
  await page.waitForSelector('.panel .row');
  await page.waitForFunction(() => !document.querySelector('.toast.show'), null, { timeout: 10_000 });
  await page.keyboard.press('F10');
  const count = await page.locator('.pick-row').count();
  await page.keyboard.press('Escape');
  for (let index = 0; index < count; index++) {
    await page.keyboard.press('F10');
    await page.keyboard.press('Control+Home');
    for (let step = 0; step < index; step++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    const id = await page.evaluate(async () => {
      await document.fonts.ready;
      return document.documentElement.dataset.skin;
    });
    await page.keyboard.press('Home');
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Insert', 'Insert', 'ArrowDown']) {
      await page.keyboard.press(key);
    }
    await page.waitForTimeout(150);
    const file = join(outDir, `${String(index + 1).padStart(2, '0')}-${id}.png`);
    await page.screenshot({ path: file });
    await page.keyboard.press('Escape');
    console.log(file);
  }
} finally {
  await browser.close();
  child.kill();
  rmSync(home, { recursive: true, force: true });
}
