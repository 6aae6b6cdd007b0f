// F5 in the page: a folder of 10,000 small files copied between two folders of a desktop drive through
// quorvastile-serve, from the key press to the report, beside `cp -r` of the same tree.
// Run from the repository root after a build: node bench/page_f5_bench.mjs [files]
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, seconds, startServer, tempHome } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 10_000);
const PER_FOLDER = 1000;
const FILE_BYTES = 1024;

const home = tempHome();
const tree = join(home, 'tree');
for (let i = 0; i < files; i++) {
  const folder = join(tree, `part${Math.floor(i / PER_FOLDER)}`);
  if (i % PER_FOLDER === 0) mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `file-${i}.txt`), Buffer.alloc(FILE_BYTES, i % 251));
}
mkdirSync(join(home, 'dst'));

function countFiles(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter((e) => e.isFile()).length;
}

function cpMs(round) {
  const target = join(home, `cp${round}`);
  const start = process.hrtime.bigint();
  execFileSync('cp', ['-r', tree, target]);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (countFiles(target) !== files) throw new Error('cp -r copied a different number of files');
  return ms;
}

const { child, address } = await startServer(home);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(address);
  await page.waitForSelector('.panel.right .row.cur');
  // Right panel into dst, left panel's cursor on the tree.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.panel.right .hdr .path')?.textContent?.endsWith('/dst'));
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  if ((await page.textContent('.panel.left .row.cur .nm')) !== 'tree') throw new Error('the cursor is not on the tree');
  await page.keyboard.press('F5');
  await page.waitForSelector('.dialog input');
  const start = Date.now();
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => document.querySelector('.toast')?.textContent === `Copy: ${n} items.`, files, { timeout: 600_000, polling: 20 });
  const pageMs = Date.now() - start;
  if (countFiles(join(home, 'dst', 'tree')) !== files) throw new Error('the page copied a different number of files');
  const cpRuns = [cpMs(0), cpMs(1)];
  const cpBest = Math.min(...cpRuns);
  console.log(`F5 of a folder of ${files} files of ${FILE_BYTES} bytes (${files / PER_FOLDER} folders) between two folders of one drive`);
  console.log(`page (key press to report): ${seconds(pageMs)} s`);
  console.log(`cp -r of the same tree: ${seconds(cpBest)} s (runs ${cpRuns.map(seconds).join(', ')} s)`);
  console.log(`page / cp -r: ${(pageMs / cpBest).toFixed(2)} (goal <= 3)`);
} finally {
  await browser.close();
  child.kill();
  rmSync(home, { recursive: true, force: true });
}
