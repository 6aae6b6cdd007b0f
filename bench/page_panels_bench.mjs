// The panels in headless Chromium against quorvastile-serve: time from the Enter that opens a folder
// of 100,000 files to its first painted rows, and the frame time while scrolling through it. The peer
// is `ls -l` listing the same folder (names, sizes, times), run side by side.
// Run from the repository root after a build: node bench/page_panels_bench.mjs [files]
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, startServer, tempHome } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 100_000);

const home = tempHome();
const folder = join(home, 'many');
mkdirSync(folder);
for (let i = 0; i < files; i++) writeFileSync(join(folder, `file-${i}.dat`), '');

function peerListingMs() {
  const start = process.hrtime.bigint();
  execFileSync('ls', ['-l', '--time-style=+%s', folder], { maxBuffer: 1 << 28, env: { ...process.env, LC_ALL: 'C' } });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const { child, address } = await startServer(home);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(address);
  await page.waitForSelector('.panel.left .row.cur');

  // The cursor starts on "many", the only entry after "..".
  const firstRowsMs = await page.evaluate(
    () =>
      new Promise((done) => {
        const start = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true }));
        const check = () => {
          const path = document.querySelector('.panel.left .hdr .path')?.textContent ?? '';
          if (path.endsWith('/many') && document.querySelectorAll('.panel.left .row').length > 1) {
            // the next frame is the one that shows them
            requestAnimationFrame(() => done(performance.now() - start));
          } else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
  );

  const frames = await page.evaluate(
    () =>
      new Promise((done) => {
        const list = document.querySelector('.panel.left .list');
        const times = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          times.push(now - last);
          last = now;
          list.scrollTop += 240;
          if (times.length < 300) requestAnimationFrame(step);
          else done({ times: times.slice(1), rows: document.querySelectorAll('.panel.left .row').length });
        };
        requestAnimationFrame(step);
      }),
  );
  const sorted = [...frames.times].sort((a, b) => a - b);
  const mean = sorted.reduce((s, t) => s + t, 0) / sorted.length;
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  const peerMs = peerListingMs();

  console.log(`folder of ${files} files`);
  console.log(`navigation to painted rows: ${firstRowsMs.toFixed(0)} ms (goal 1000 ms: ${(firstRowsMs / 1000).toFixed(2)}x)`);
  console.log(`peer ls -l of the same folder: ${peerMs.toFixed(0)} ms; ratio page/ls ${(firstRowsMs / peerMs).toFixed(2)}`);
  console.log(`scroll frame time: mean ${mean.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms (${(1000 / mean).toFixed(0)} fps; goal 16.7 ms)`);
  console.log(`row elements while scrolling: ${frames.rows}`);
} finally {
  await browser.close();
  child.kill();
  rmSync(home, { recursive: true, force: true });
}
