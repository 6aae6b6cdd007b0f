// Zips in the page, in headless Chromium through quorvastile-serve and in the desktop window (WebKitGTK under
// Xvfb), side by side with Info-ZIP in one run: packing one large file and a folder of many small ones into a
// new zip (the engine's packZip, as Alt+F5 runs it) beside `zip -r -6` of the same files, and copying the
// small files out of a zip to a new folder (copyItems, as F5 runs it) beside `unzip`. Each line gives the
// page's time, its ratio to the peer, and the page's peak memory where the window's process shows it.
// Run from the repository root after a build: node bench/page_zip_bench.mjs [large MiB] [small files]
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { evaluateInChromium, harnessScript, removeHome, root, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const largeMib = Number(process.argv[2] ?? 64);
const smallFiles = Number(process.argv[3] ?? 3000);
const PER_FOLDER = 100;
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');

const home = tempHome();
const at = (...names) => join(home, ...names);
const WORDS = ['alpha', 'bravo', 'charlie', 'delta', 'echo', 'foxtrot', 'golf', 'hotel', 'india', 'juliet', 'kilo', 'lima'];
let seed = 1;
function random() {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return seed;
}
// Log-like text: it packs as ordinary documents do, neither as noise nor as a run of one byte.
function text(bytes) {
  const lines = [];
  for (let length = 0; length < bytes; ) {
    const line = `${random() % 100000} ${WORDS[random() % WORDS.length]} ${WORDS[random() % WORDS.length]} ${(random() % 1e9).toString(16)}\n`;
    lines.push(line);
    length += line.length;
  }
  return Buffer.from(lines.join('')).subarray(0, bytes);
}

mkdirSync(at('src'));
for (let part = 0; part < largeMib; part += 16) writeFileSync(at('src', 'large.log'), text(Math.min(16, largeMib - part) * MIB), { flag: part === 0 ? 'w' : 'a' });
for (let i = 0; i < smallFiles; i++) {
  const folder = at('src', 'small', `part${Math.floor(i / PER_FOLDER)}`);
  if (i % PER_FOLDER === 0) mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `file-${i}.txt`), text(1000 + (random() % 3000)));
}
execFileSync('zip', ['-qr6', at('small.zip'), 'small'], { cwd: at('src') });
const drivePath = (...names) => [...home.split('/').filter(Boolean), ...names];

function peerMs(command, args, cwd) {
  const start = process.hrtime.bigint();
  execFileSync(command, args, { cwd });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function peers() {
  const zipLarge = peerMs('zip', ['-qr6', at('peer-large.zip'), 'large.log'], at('src'));
  const zipSmall = peerMs('zip', ['-qr6', at('peer-small.zip'), 'small'], at('src'));
  mkdirSync(at('peer-out'));
  const unzip = peerMs('unzip', ['-q', at('small.zip'), '-d', at('peer-out')]);
  for (const name of ['peer-large.zip', 'peer-small.zip', 'peer-out']) rmSync(at(name), { recursive: true, force: true });
  return { zipLarge, zipSmall, unzip };
}

// The page's steps, each timed: pack the large file, pack the small folder, copy the small folder out of its zip.
const steps = `async (src, small, out) => {
  const { NativeFs, openZipFile, loadFsInfo, copyItems, packZip } = window.qvBench;
  await loadFsInfo();
  const drive = new NativeFs('drv-C', 'C:', 'C');
  const ctx = { cancelled: () => false, progress: () => {}, conflict: async () => 'overwrite' };
  const timed = async (work) => {
    const start = performance.now();
    const result = await work();
    if (result.errors.length > 0 || result.cancelled) throw new Error(result.errors.join('; ') || 'cancelled');
    return performance.now() - start;
  };
  const from = { vfs: drive, path: src };
  const large = await timed(() => packZip(from, ['large.log'], from, 'page-large.zip', ctx, { overwrite: true }));
  const packed = await timed(() => packZip(from, ['small'], from, 'page-small.zip', ctx, { overwrite: true }));
  const zip = await openZipFile(drive, small);
  const copied = await timed(() => copyItems({ vfs: zip, path: [] }, ['small'], { vfs: drive, path: out }, ctx));
  return { large, packed, copied };
}`;

// The files the page made are what the peers make of the same sources.
function check(who) {
  for (const name of ['page-large.zip', 'page-small.zip']) execFileSync('unzip', ['-tqq', at('src', name)]);
  execFileSync('diff', ['-r', at('src', 'small'), at(`out-${who}`, 'small')]);
  execFileSync('cmp', [at('src', 'large.log'), '-'], { input: execFileSync('unzip', ['-p', at('src', 'page-large.zip')], { maxBuffer: 2 * largeMib * MIB }) });
  for (const name of ['page-large.zip', 'page-small.zip', `out-${who}`]) rmSync(name.startsWith('out') ? at(name) : at('src', name), { recursive: true, force: true });
}

function call(who) {
  return `(${steps})(${JSON.stringify(drivePath('src'))}, ${JSON.stringify(drivePath('small.zip'))}, ${JSON.stringify(drivePath(`out-${who}`))})`;
}

async function chromiumRun() {
  const { child, address } = await startServer(home, buildDir);
  try {
    return await evaluateInChromium(address, [await harnessScript('page_bench_harness.ts'), call('chromium')]);
  } finally {
    child.kill();
  }
}

// The window's peak resident memory of its web process (the page) while the steps ran, in MiB.
async function windowRun() {
  let peak = 0;
  const result = await runInWindow(buildDir, home, call('window'), (_, pid) => {
    for (const task of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
      try {
        const status = execFileSync('cat', [`/proc/${task}/status`], { encoding: 'utf8' });
        if (/^Name:\s+WebKitWebProces/m.test(status) && status.includes(`PPid:\t${pid}`)) peak = Math.max(peak, Number(/^VmHWM:\s+(\d+)/m.exec(status)?.[1] ?? 0) / 1024);
      } catch {
        // the process ended meanwhile
      }
    }
  });
  return { ...result, peakMib: peak };
}

try {
  console.log(`one file of ${largeMib} MiB of log text; ${smallFiles} files of 1-4 KB in ${Math.ceil(smallFiles / PER_FOLDER)} folders`);
  const chromium = await chromiumRun();
  check('chromium');
  const window = await windowRun();
  check('window');
  const peer = peers();
  const rows = [
    ['pack the large file', 'large', 'zipLarge', 'zip -r -6', 2],
    ['pack the small files', 'packed', 'zipSmall', 'zip -r -6', 2],
    ['copy the small files out of a zip', 'copied', 'unzip', 'unzip', 5],
  ];
  for (const [name, page, peerKey, peerName, goal] of rows) {
    console.log(`\n${name}: ${peerName} ${seconds(peer[peerKey])} s; goal <= ${goal} x`);
    console.log(`  headless Chromium through quorvastile-serve: ${seconds(chromium[page])} s, ${(chromium[page] / peer[peerKey]).toFixed(2)} x ${peerName}`);
    console.log(`  desktop window, WebKitGTK under Xvfb: ${seconds(window[page])} s, ${(window[page] / peer[peerKey]).toFixed(2)} x ${peerName}`);
  }
  console.log(`\nthe window's web process at its peak: ${window.peakMib.toFixed(0)} MiB (the large file: ${largeMib} MiB)`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
