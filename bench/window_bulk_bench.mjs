// Large files between page and core in the desktop window (WebKitGTK under Xvfb) beside headless Chromium
// through quorvastile-serve, side by side in one run: fs_read of a 256 MiB file into the page (with the peak
// memory of the window's core process and its web process), the page's write of those bytes to a desktop drive
// in its 8 MiB pieces, handed to the write as bytes as the editor's save and a zip's flush hand over what they
// built, and opening a 300 MB zip as a folder (the page reads the whole zip and lists it). Chromium is driven
// without playwright, whose network events slow uploads of bytes.
// Run from the repository root after a build: node bench/window_bulk_bench.mjs [MiB] [zip MB]
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { evaluateInChromium, harnessScript, removeHome, root, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const mib = Number(process.argv[2] ?? 256);
const zipMb = Number(process.argv[3] ?? 300);
const size = mib * MIB;
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');

const home = tempHome();
const source = join(home, 'big.bin');
const chunk = Buffer.alloc(MIB);
for (let i = 0; i < chunk.length; i++) chunk[i] = (Math.imul(i, 2654435761) >>> 24) & 255;
writeFileSync(source, Buffer.concat(Array.from({ length: mib }, (_, n) => Buffer.from(chunk.map((b) => b ^ n)))));
// Stored entries of random bytes: the zip's size is its contents'.
const zip = join(home, 'big.zip');
execFileSync('python3', ['-c', `
import os, zipfile, sys
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for n in range(int(sys.argv[2]) // 10):
        z.writestr(f'part-{n:03}.bin', os.urandom(10_000_000))
`, zip, String(zipMb)]);
const drivePath = (name) => [...home.split('/').filter(Boolean), name];

// The page's steps; `mark` is called between them so that the window's memory can be read before and after the read.
const steps = `async (source, size, target, zip, mark) => {
  const { NativeFs, openZipFile, loadFsInfo, bridge } = window.qvBench;
  await loadFsInfo();
  const drive = new NativeFs('drv-C', 'C:', 'C');
  await mark('before');
  let start = performance.now();
  const bytes = await bridge().invoke('fs_read', { drive: 'C', path: source, limit: null }, { bulk: true });
  const readMs = performance.now() - start;
  if (bytes.length !== size) throw new Error('fs_read gave ' + bytes.length + ' bytes');
  await mark('read');
  start = performance.now();
  await drive.write(target, bytes);
  const writeMs = performance.now() - start;
  start = performance.now();
  const folder = await openZipFile(drive, zip);
  const entries = await folder.list([]);
  const zipMs = performance.now() - start;
  return { readMs, writeMs, zipMs, entries: entries.length };
}`;

async function chromiumRun() {
  const { child, address } = await startServer(home, buildDir);
  try {
    const call = `(${steps})(${JSON.stringify(drivePath('big.bin'))}, ${size}, ${JSON.stringify(drivePath('chromium.bin'))}, ${JSON.stringify(drivePath('big.zip'))}, async () => {})`;
    return await evaluateInChromium(address, [await harnessScript('page_bench_harness.ts'), call]);
  } finally {
    child.kill();
  }
}

function statusMiB(pid, field) {
  const found = new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return found ? Number(found[1]) / 1024 : NaN;
}
const peakMiB = (pid) => statusMiB(pid, 'VmHWM');
const residentMiB = (pid) => statusMiB(pid, 'VmRSS');

function webProcessOf(host) {
  const children = readdirSync(`/proc/${host}/task`).flatMap((task) =>
    readFileSync(`/proc/${host}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
  );
  return children.find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'));
}

// The steps in the window; before and after the read the page waits for a marker file, made once the memory of
// its core and web process has been read: what they hold before, and their peak after.
async function windowRun() {
  const marker = (step) => join(home, `.measured-${step}`);
  const report = `window.qvBench.bridge().invoke('test_report', { result: JSON.stringify({ step }) })`;
  const mark = `async (step) => {
    await ${report};
    const marker = ${JSON.stringify(home.split('/').filter(Boolean))}.concat('.measured-' + step);
    while (!(await window.qvBench.bridge().invoke('fs_stat', { drive: 'C', path: marker }))) await new Promise((r) => setTimeout(r, 20));
  }`;
  const call = `(${steps})(${JSON.stringify(drivePath('big.bin'))}, ${size}, ${JSON.stringify(drivePath('window.bin'))}, ${JSON.stringify(drivePath('big.zip'))}, ${mark})`;
  const memory = {};
  const reported = await runInWindow(buildDir, home, call, (out, host) => {
    for (const step of ['before', 'read']) {
      if (memory[step] || !new RegExp(`^REPORT \\{"step":"${step}"\\}$`, 'm').test(out)) continue;
      const read = step === 'before' ? residentMiB : peakMiB;
      memory[step] = { core: read(host), web: read(webProcessOf(host)) };
      writeFileSync(marker(step), '');
    }
  });
  return { ...reported, memory };
}

try {
  const original = readFileSync(source);
  const chromium = await chromiumRun();
  const desktop = await windowRun();
  for (const name of ['chromium.bin', 'window.bin']) {
    if (!existsSync(join(home, name)) || !readFileSync(join(home, name)).equals(original)) throw new Error(`${name} differs from the file read`);
  }
  const zipSize = (statSync(zip).size / 1e6).toFixed(0);
  const row = (label, ms) => `${label}: ${seconds(ms)} s`;
  console.log(`${mib} MiB file, ${zipSize} MB zip of ${desktop.entries} entries; Chromium headless through quorvastile-serve, the window under Xvfb`);
  console.log(`fs_read into the page      ${row('Chromium', chromium.readMs)}, ${row('window', desktop.readMs)}, window / Chromium ${(desktop.readMs / chromium.readMs).toFixed(2)} (goal <= 2)`);
  console.log(`write to a desktop drive   ${row('Chromium', chromium.writeMs)}, ${row('window', desktop.writeMs)}, window / Chromium ${(desktop.writeMs / chromium.writeMs).toFixed(2)} (goal <= 2)`);
  console.log(`open the zip as a folder   ${row('Chromium', chromium.zipMs)}, ${row('window', desktop.zipMs)}, window / Chromium ${(desktop.zipMs / chromium.zipMs).toFixed(2)} (goal <= 2)`);
  const { core, web } = desktop.memory.read;
  const before = desktop.memory.before;
  const grown = core - before.core + web - before.web;
  console.log(`window peak memory after the read: core ${core.toFixed(0)} MiB (${(core / mib).toFixed(2)} of the file), web process ${web.toFixed(0)} MiB (${(web / mib).toFixed(2)} of the file), together ${((core + web) / mib).toFixed(2)} (goal <= 2)`);
  console.log(`  before the read they held core ${before.core.toFixed(0)} MiB, web process ${before.web.toFixed(0)} MiB: the read added ${grown.toFixed(0)} MiB (${(grown / mib).toFixed(2)} of the file)`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
