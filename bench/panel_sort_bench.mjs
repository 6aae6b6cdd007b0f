// A panel's rows made from a listing of 1,000,000 entries (names of several shapes in no order, one in fifty
// a folder): by name both ways, by extension and by size, in headless Chromium and in the desktop window.
// The peer is GNU sort ordering the same names without case, digits as numbers (`sort -f -V`), process
// included, run side by side.
// Run from the repository root after a build: node bench/panel_sort_bench.mjs [entries]
import { execFileSync } from 'node:child_process';
import { harnessScript, launchChromium, removeHome, runInWindow, buildDir, tempHome } from './page_bench_support.mjs';

const count = Number(process.argv[2] ?? 1_000_000);
const ROUNDS = 3;

// The same listing in the page and here: a fixed pseudo-random order of names of a few common shapes.
function makeListing(n) {
  let seed = 12345;
  const next = () => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return seed;
  };
  const shapes = [
    (i) => `file-${i}.dat`,
    (i) => `IMG_${20240000 + i}.jpeg`,
    (i) => `Report ${i % 1000} draft ${i}.docx`,
    (i) => `track_${String(i).padStart(7, '0')}.mp3`,
  ];
  const entries = [];
  for (let i = 0; i < n; i++) {
    const r = next();
    entries.push({ name: shapes[r % shapes.length](i), isDir: r % 50 === 0, size: r % 100000, mtime: 1_700_000_000_000 + (r % 1_000_000) * 1000 });
  }
  for (let i = n - 1; i > 0; i--) {
    const j = next() % (i + 1);
    [entries[i], entries[j]] = [entries[j], entries[i]];
  }
  // as the page gets a listing: parsed from JSON, each name one flat string
  return JSON.parse(JSON.stringify(entries));
}

// Runs in the page: each order made ROUNDS times from the same listing; the best time of each.
async function sortInPage(n, rounds) {
  const { buildRows } = window.qvBench;
  const listing = makeListing(n);
  const orders = [
    ['name, ascending', { key: 'name', asc: true, dirSizes: new Map() }],
    ['name, descending', { key: 'name', asc: false, dirSizes: new Map() }],
    ['extension', { key: 'ext', asc: true, dirSizes: new Map() }],
    ['size', { key: 'size', asc: false, dirSizes: new Map() }],
  ];
  const result = [];
  for (const [label, order] of orders) {
    let best = Infinity;
    let rows = [];
    for (let r = 0; r < rounds; r++) {
      const start = performance.now();
      rows = buildRows(listing, order, true, true);
      best = Math.min(best, performance.now() - start);
    }
    result.push({ label, best, first: rows[1].name, last: rows.at(-1).name });
  }
  return result;
}

function peerMs(names) {
  const input = names.join('\n') + '\n';
  let best = Infinity;
  for (let r = 0; r < ROUNDS; r++) {
    const start = process.hrtime.bigint();
    execFileSync('sort', ['-f', '-V'], { input, maxBuffer: 1 << 28, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

const call = `(async () => { ${makeListing.toString()}; return (${sortInPage.toString()})(${count}, ${ROUNDS}); })()`;

async function inChromium() {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.setContent('<!doctype html><title>sort</title>');
    await page.addScriptTag({ content: await harnessScript('page_bench_harness.ts') });
    return await page.evaluate(call);
  } finally {
    await browser.close();
  }
}

async function inTheWindow() {
  const home = tempHome();
  try {
    return await runInWindow(buildDir, home, call);
  } finally {
    removeHome(home);
  }
}

const load = () => execFileSync('uptime', { encoding: 'utf8' }).trim();
const names = makeListing(count).map((entry) => entry.name);
console.log(`rows of a listing of ${count} entries; ${load()}`);
const peerBefore = peerMs(names);
const chromium = await inChromium();
const peerBetween = peerMs(names);
const desktop = await inTheWindow();
const peerAfter = peerMs(names);
console.log(`peer sort -f -V of the same names: ${peerBefore.toFixed(0)}, ${peerBetween.toFixed(0)}, ${peerAfter.toFixed(0)} ms`);
for (const [where, figures, peer] of [
  ['Chromium', chromium, (peerBefore + peerBetween) / 2],
  ['window  ', desktop, (peerBetween + peerAfter) / 2],
]) {
  for (const { label, best, first, last } of figures)
    console.log(`${where} by ${label.padEnd(16)} ${best.toFixed(0).padStart(6)} ms, ratio to sort ${(best / peer).toFixed(2)} (first ${first}, last ${last})`);
}
console.log(`after: ${load()}`);
