// Zips in the page, in headless Chromium through quorvastile-serve and in the desktop window (WebKitGTK under
// Xvfb), side by side with Info-ZIP in one run, each driven by the user's keys from the key press that starts it
// to its report: Alt+F5 of one large file and of a folder of many small ones into a new zip beside `zip -r -6`
// of the same files, F5 of the small files out of a zip into a new folder beside `unzip`, Ctrl+M of the 20
// files of a zip of about 30 MB (one new name each) beside `zipnote -w`, with the longest the page stalled
// meanwhile and how soon an Esc pressed with a second run's Enter is answered, F5 of one file of each size into an
// open zip beside `zip -g`, with the peak memory of the page's process during each, and a small change to a
// large zip: F5 of a file of 1 KiB into an open zip of 70 MiB beside `zip` (which writes a new zip beside the old
// one, as the page does) and `zip -g` (which appends to it in place), the files this script wrote on the disk
// before each (the page flushes the new zip, which would wait for them too). Each line gives the page's time and
// its ratio to the peer; the peak memory of the page's process over the first run follows. Every wait is bounded.
// Run from the repository root after a build:
// node bench/page_zip_bench.mjs [large MiB] [small files] [MiB of the files copied into a zip, comma-separated]
// node bench/page_zip_bench.mjs --small-change [runs]: the small change's row alone, `runs` times (1 by default),
// each with its peers and the load at its end.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { copyFileSync, mkdirSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { evaluateInChromium, openChromium, peakMemoryMib, removeHome, resetPeakMemory, root, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const smallChangeOnly = process.argv[2] === '--small-change';
const smallChangeRuns = smallChangeOnly ? Number(process.argv[3] ?? 1) : 0;
const largeMib = Number((!smallChangeOnly && process.argv[2]) || 256);
const smallFiles = Number((!smallChangeOnly && process.argv[3]) || 3000);
const intoSizes = ((!smallChangeOnly && process.argv[4]) || '64,256,512,1000').split(',').map(Number);
const PER_FOLDER = 100;
const smallFolders = Math.ceil(smallFiles / PER_FOLDER);
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');

const home = tempHome();
const at = (...names) => join(home, ...names);
const WORDS = ['alpha', 'bravo', 'charlie', 'delta', 'echo', 'foxtrot', 'golf', 'hotel', 'india', 'juliet', 'kilo', 'lima'];
let seed = 1;
function random() {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return seed >>> 8;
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

function writeLog(path, mib) {
  for (let part = 0; part < mib; part += 16) writeFileSync(path, text(Math.min(16, mib - part) * MIB), { flag: part === 0 ? 'w' : 'a' });
}

const RENAMED = 20;
// a large zip of random bytes, which no level packs, taking a small file
const LARGE_ZIP_FILES = 10;
const SMALL_CHANGE = 'small-change.txt';
// the sources of every row but the small change's
function makeSources() {
  mkdirSync(at('src'));
  writeLog(at('src', 'large.log'), largeMib);
  for (let i = 0; i < smallFiles; i++) {
    const folder = at('src', 'small', `part${Math.floor(i / PER_FOLDER)}`);
    if (i % PER_FOLDER === 0) mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, `file-${i}.txt`), text(1000 + (random() % 3000)));
  }
  execFileSync('zip', ['-qr6', at('small.zip'), 'small'], { cwd: at('src') });
  mkdirSync(at('renamed'));
  for (let i = 0; i < RENAMED; i++) writeFileSync(at('renamed', `part-${i}.log`), text(4 * MIB));
  execFileSync('zip', ['-qr6', at('renamed.zip'), '.'], { cwd: at('renamed') });
  rmSync(at('renamed'), { recursive: true });
  copyFileSync(at('renamed.zip'), at('renamed-as-made.zip'));
  // the files copied into a zip: prefixes of one log; each goes into a zip of its own that holds one small file
  mkdirSync(at('into'));
  writeLog(at('into', `into-${Math.max(...intoSizes)}.log`), Math.max(...intoSizes));
  for (const mib of intoSizes) {
    const name = at('into', `into-${mib}.log`);
    if (mib !== Math.max(...intoSizes)) {
      copyFileSync(at('into', `into-${Math.max(...intoSizes)}.log`), name);
      truncateSync(name, mib * MIB);
    }
  }
}
if (!smallChangeOnly) makeSources();
else mkdirSync(at('into'));
writeFileSync(at('kept.txt'), 'kept\n');
execFileSync('zip', ['-q', at('box.zip'), 'kept.txt'], { cwd: home });
mkdirSync(at('noise'));
for (let i = 0; i < LARGE_ZIP_FILES; i++) writeFileSync(at('noise', `noise-${i}.raw`), randomBytes(7 * MIB));
execFileSync('zip', ['-qr0', at('large.zip'), '.'], { cwd: at('noise') });
rmSync(at('noise'), { recursive: true });
writeFileSync(at('into', SMALL_CHANGE), text(1024));
const boxes = () => {
  if (!smallChangeOnly) intoSizes.forEach((mib) => copyFileSync(at('box.zip'), at('into', `box-${mib}.zip`)));
  copyFileSync(at('large.zip'), at('into', 'large.zip'));
};
boxes();

// The files this script wrote go to the disk before a run that flushes one of its own, whose flush would
// otherwise wait for them too.
function settle() {
  execFileSync('sync');
}

function peerMs(command, args, cwd) {
  const start = process.hrtime.bigint();
  execFileSync(command, args, { cwd });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The small change by zip on a copy of the large zip, with `options`, the median of three; each copy made, and on
// the disk, before the clock starts.
function zipChangeMs(options) {
  const times = [0, 1, 2].map(() => {
    copyFileSync(at('large.zip'), at('peer-large-change.zip'));
    settle();
    const ms = peerMs('zip', [options, at('peer-large-change.zip'), SMALL_CHANGE], at('into'));
    rmSync(at('peer-large-change.zip'));
    return ms;
  });
  return times.sort((a, b) => a - b)[1];
}

function peers() {
  const zipLarge = peerMs('zip', ['-qr6', at('peer-large.zip'), 'large.log'], at('src'));
  const zipSmall = peerMs('zip', ['-qr6', at('peer-small.zip'), 'small'], at('src'));
  mkdirSync(at('peer-out'));
  const unzip = peerMs('unzip', ['-q', at('small.zip'), '-d', at('peer-out')]);
  // zipnote's list with a new name after each entry's line, as Ctrl+M's mask names them
  const notes = execFileSync('zipnote', [at('renamed.zip')], { encoding: 'utf8' }).replace(/^@ part-(\d+)\.log$/gm, '@ part-$1.log\n@=renamed-part-$1.log');
  const start = process.hrtime.bigint();
  execFileSync('zipnote', ['-w', at('renamed.zip')], { input: notes });
  const zipnote = Number(process.hrtime.bigint() - start) / 1e6;
  for (const name of ['peer-large.zip', 'peer-small.zip', 'peer-out']) rmSync(at(name), { recursive: true, force: true });
  const zipGrow = {};
  for (const mib of intoSizes) {
    copyFileSync(at('box.zip'), at('peer-box.zip'));
    zipGrow[mib] = peerMs('zip', ['-qg6', at('peer-box.zip'), `into-${mib}.log`], at('into'));
    rmSync(at('peer-box.zip'));
  }
  const zipChange = zipChangeMs('-q');
  const zipChangeGrow = zipChangeMs('-qg');
  return { zipLarge, zipSmall, unzip, zipnote, zipGrow, zipChange, zipChangeGrow };
}

// Runs in the page, as the user's keys: the right panel into out, the left into src; Alt+F5 on large.log with
// the zip format chosen, then on the folder small; back up, Enter on small.zip, F5 of its folder small. Answers
// the milliseconds of each from the key that starts it (Enter in its form) to its report.
async function zipByKeys(files, folders) {
  // ten minutes at most for anything, then the run fails naming what it waited for
  const until = (test, what) => new Promise((resolve, reject) => {
    const end = performance.now() + 600_000;
    const look = () => (test() ? resolve() : performance.now() > end ? reject(new Error(`no ${what} within ten minutes`)) : setTimeout(look, 5));
    look();
  });
  const press = (key, init = {}) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  // a question takes only keys pressed once the frame that paints it has run
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  const cursorTo = (side, name) => {
    press('Home');
    for (let i = 0; i < 50 && text(`.panel.${side} .row.cur .nm`) !== name; i++) press('ArrowDown');
    if (text(`.panel.${side} .row.cur .nm`) !== name) throw new Error(`no ${name} in the ${side} panel`);
  };
  const enter = async (side, name, shown) => {
    await until(() => document.querySelector(`.panel.${side}.active .row.cur`), `active ${side} panel`);
    cursorTo(side, name);
    press('Enter');
    await until(() => text(`.panel.${side} .hdr .path`).endsWith(shown) && document.querySelector(`.panel.${side} .row.cur`), `listing of ${shown}`);
  };
  const reported = async (report) => {
    const start = performance.now();
    await until(() => text('.toast') === report, `report "${report}"`);
    return performance.now() - start;
  };
  const packByKeys = async (name, report) => {
    cursorTo('left', name);
    press('F5', { altKey: true });
    await until(() => document.querySelector('.dialog select'), 'pack form');
    await painted();
    const format = document.querySelector('.dialog select');
    format.value = 'zip';
    format.dispatchEvent(new Event('change', { bubbles: true }));
    press('Enter');
    return reported(report);
  };
  // the left panel turns active once the page takes keys
  await until(() => document.querySelector('.panel.left.active .row.cur'), 'start of the page');
  press('Tab');
  await enter('right', 'out', '/out');
  press('Tab');
  await enter('left', 'src', '/src');
  const large = await packByKeys('large.log', 'Packed: 1 item.');
  const packed = await packByKeys('small', `Packed: ${files + folders + 1} items.`);
  cursorTo('left', '..');
  press('Enter');
  await until(() => !text('.panel.left .hdr .path').endsWith('/src'), 'way out of src');
  await enter('left', 'small.zip', 'small.zip');
  cursorTo('left', 'small');
  press('F5');
  await until(() => document.querySelector('.dialog input'), 'copy form');
  await painted();
  press('Enter');
  const copied = await reported(`Copy: ${files} items.`);
  cursorTo('left', '..');
  press('Enter');
  await until(() => !text('.panel.left .hdr .path').endsWith('small.zip'), 'way out of small.zip');
  await enter('left', 'renamed.zip', 'renamed.zip');
  press('a', { ctrlKey: true });
  press('m', { ctrlKey: true });
  await until(() => document.querySelector('.mr-dlg'), 'multi-rename tool');
  const mask = document.activeElement;
  mask.value = 'renamed-[N]';
  mask.dispatchEvent(new Event('input', { bubbles: true }));
  await until(() => text('.mr-dlg .mr-status').includes('will be renamed'), 'preview of the renames');
  // the longest the page went without running a timer of 4 ms, from Enter to the run's end
  let stall = 0;
  let metering = true;
  let tick = performance.now();
  const meter = () => {
    const now = performance.now();
    stall = Math.max(stall, now - tick);
    tick = now;
    if (metering) setTimeout(meter, 4);
  };
  setTimeout(meter, 4);
  press('Enter');
  const start = performance.now();
  await until(() => document.querySelector('.mr-dlg .mr-status.good'), 'end of the renames');
  const renamed = performance.now() - start;
  metering = false;
  // A second run, its Esc pressed with its Enter, while the run is sure to be under way (an Esc after its end
  // closes the tool): the time from the Esc to the tool's answer, and whether the run was cancelled. A delay
  // between the two keys cannot tell where the run is: the write-back may be over before it, in either engine.
  mask.focus();
  mask.value = 'again-[N]';
  mask.dispatchEvent(new Event('input', { bubbles: true }));
  await until(() => text('.mr-dlg .mr-status').includes('will be renamed'), 'preview of the second renames');
  press('Enter');
  const esc = performance.now();
  press('Escape');
  const answered = () => text('.mr-dlg .mr-status') === 'Renaming cancelled.' || document.querySelector('.mr-dlg .mr-status.good');
  await until(answered, 'answer to the Esc');
  const escAnswered = performance.now() - esc;
  const escCancelled = text('.mr-dlg .mr-status') === 'Renaming cancelled.';
  press('Escape');
  await until(() => !document.querySelector('.mr-dlg'), 'the tool closed');
  return { large, packed, copied, renamed, stall, escAnswered, escCancelled };
}

// F5 of the file `file` of the folder into into the zip `zip` beside it, by keys: the right panel into that zip,
// the left one on the folder into. Answers the milliseconds from Enter in F5's form to the report.
async function copyIntoZip(file, zip) {
  // ten minutes at most for anything, then the run fails naming what it waited for
  const until = (test, what) => new Promise((resolve, reject) => {
    const end = performance.now() + 600_000;
    const look = () => (test() ? resolve() : performance.now() > end ? reject(new Error(`no ${what} within ten minutes`)) : setTimeout(look, 5));
    look();
  });
  const press = (key, init = {}) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  // a question takes only keys pressed once the frame that paints it has run
  const painted = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  const cursorTo = (side, name) => {
    press('Home');
    for (let i = 0; i < 50 && text(`.panel.${side} .row.cur .nm`) !== name; i++) press('ArrowDown');
    if (text(`.panel.${side} .row.cur .nm`) !== name) throw new Error(`no ${name} in the ${side} panel`);
  };
  const active = (side) => document.querySelector(`.panel.${side}.active`);
  const enter = async (side, name, shown) => {
    if (!active(side)) press('Tab');
    await until(() => document.querySelector(`.panel.${side}.active .row.cur`), `active ${side} panel`);
    cursorTo(side, name);
    press('Enter');
    await until(() => text(`.panel.${side} .hdr .path`).endsWith(shown) && document.querySelector(`.panel.${side} .row.cur`), `listing of ${shown}`);
  };
  await until(() => document.querySelector('.panel.left.active .row.cur'), 'start of the page');
  if (!text('.panel.left .hdr .path').endsWith('/into')) await enter('left', 'into', '/into');
  if (text('.panel.right .hdr .path').endsWith('.zip')) {
    if (!active('right')) press('Tab');
    cursorTo('right', '..');
    press('Enter');
    await until(() => text('.panel.right .hdr .path').endsWith('/into') && document.querySelector('.panel.right .row.cur'), 'way out of the zip');
  } else if (!text('.panel.right .hdr .path').endsWith('/into')) {
    await enter('right', 'into', '/into');
  }
  await enter('right', zip, zip);
  press('Tab');
  await until(() => active('left'), 'active left panel');
  cursorTo('left', file);
  document.querySelector('.toast')?.replaceChildren();
  press('F5');
  await until(() => document.querySelector('.dialog input'), 'copy form');
  await painted();
  const start = performance.now();
  press('Enter');
  await until(() => text('.toast') === 'Copy: 1 item.', 'report of the copy');
  return performance.now() - start;
}

// The large zip took the small file after its own.
function checkSmallChange() {
  execFileSync('unzip', ['-tqq', at('into', 'large.zip')]);
  const changed = execFileSync('unzip', ['-Z1', at('into', 'large.zip')], { encoding: 'utf8' }).trim().split('\n');
  if (changed.length !== LARGE_ZIP_FILES + 1 || changed.at(-1) !== SMALL_CHANGE) throw new Error(`large.zip holds ${changed.join(', ')}`);
}

// The files the page made are what the peers make of the same sources; the second renames took where their
// Esc came too late to cancel them.
function check(who, escCancelled) {
  for (const mib of intoSizes) {
    const zip = at('into', `box-${mib}.zip`);
    execFileSync('unzip', ['-tqq', zip]);
    const listed = execFileSync('unzip', ['-Zl', zip], { encoding: 'utf8' });
    if (!listed.includes(` ${mib * MIB} `) || !listed.includes(`into-${mib}.log`)) throw new Error(`box-${mib}.zip holds ${listed}`);
  }
  checkSmallChange();
  boxes();
  for (const name of ['large.zip', 'small.zip']) execFileSync('unzip', ['-tqq', at('out', name)]);
  execFileSync('diff', ['-r', at('src', 'small'), at('out', 'small')]);
  const unpacked = at('out', 'unpacked');
  execFileSync('unzip', ['-q', at('out', 'large.zip'), '-d', unpacked]);
  execFileSync('unzip', ['-q', at('out', 'small.zip'), '-d', unpacked]);
  execFileSync('cmp', [at('src', 'large.log'), join(unpacked, 'large.log')]);
  execFileSync('diff', ['-r', at('src', 'small'), join(unpacked, 'small')]);
  execFileSync('unzip', ['-tqq', at('renamed.zip')]);
  const names = execFileSync('unzip', ['-Z1', at('renamed.zip')], { encoding: 'utf8' }).trim().split('\n').sort();
  const expected = Array.from({ length: RENAMED }, (_, i) => `${escCancelled ? '' : 'again-'}renamed-part-${i}.log`).sort();
  if (names.join() !== expected.join()) throw new Error(`renamed.zip holds ${names.join(', ')}`);
  copyFileSync(at('renamed-as-made.zip'), at('renamed.zip'));
  rmSync(at('out'), { recursive: true });
  mkdirSync(at('out'));
  console.log(`  ${who}: the zips test whole and hold the sources; the copy is the folder`);
}

const call = `(${zipByKeys})(${smallFiles}, ${smallFolders})`;
const RENDERER = /--type=renderer/;
const WEB_PROCESS = /WebKitWebProces/;

async function chromiumRun() {
  const { child, address } = await startServer(home, buildDir);
  try {
    let peakMib = 0;
    const result = await evaluateInChromium(address, [call], { size: [1280, 800], beforeClose: (pid) => (peakMib = peakMemoryMib(pid, RENDERER)) });
    return { ...result, peakMib };
  } finally {
    child.kill();
  }
}

const intoBox = (mib) => `(${copyIntoZip})(${JSON.stringify(`into-${mib}.log`)}, ${JSON.stringify(`box-${mib}.zip`)})`;
const smallChange = `(${copyIntoZip})(${JSON.stringify(SMALL_CHANGE)}, 'large.zip')`;

// F5 of each file into its zip in one page, the renderer's peak taken anew for each; then the small change.
async function chromiumIntoRun() {
  const { child, address } = await startServer(home, buildDir);
  const page = await openChromium(address, { size: [1280, 800] });
  try {
    const into = {};
    for (const mib of intoSizes) {
      resetPeakMemory(page.pid, RENDERER);
      const ms = await page.evaluate(intoBox(mib));
      into[mib] = { ms, peakMib: peakMemoryMib(page.pid, RENDERER) };
    }
    settle();
    return { into, smallChange: await page.evaluate(smallChange) };
  } finally {
    await page.close();
    child.kill();
  }
}

async function windowRun() {
  let peakMib = 0;
  const result = await runInWindow(buildDir, home, call, (_, pid) => (peakMib = Math.max(peakMib, peakMemoryMib(pid, WEB_PROCESS))));
  return { ...result, peakMib };
}

// The same in the window, one window for each file: its web process's peak over that window's run.
async function windowIntoRun() {
  const into = {};
  for (const mib of intoSizes) {
    let peakMib = 0;
    const ms = await runInWindow(buildDir, home, intoBox(mib), (_, pid) => (peakMib = Math.max(peakMib, peakMemoryMib(pid, WEB_PROCESS))));
    into[mib] = { ms: Number(ms), peakMib };
  }
  settle();
  return { into, smallChange: Number(await runInWindow(buildDir, home, smallChange)) };
}

const load = () => `load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`;

function printSmallChange(peer, chromiumMs, windowMs) {
  console.log(`  zip (a new zip beside the old one) ${seconds(peer.zipChange)} s; zip -g (appended in place) ${seconds(peer.zipChangeGrow)} s`);
  for (const [who, ms] of [['headless Chromium through quorvastile-serve', chromiumMs], ['desktop window, WebKitGTK under Xvfb', windowMs]]) {
    console.log(`  ${who}: ${seconds(ms)} s, ${(ms / peer.zipChange).toFixed(2)} x zip, ${(ms / peer.zipChangeGrow).toFixed(2)} x zip -g`);
  }
}

// The small change alone, in a fresh page of each engine, then its peers; the large zip as made before each.
async function smallChangeRows() {
  const largeZipMib = (statSync(at('large.zip')).size / MIB).toFixed(0);
  console.log(`A small change to a large zip: F5 of a file of 1 KiB into an open zip of ${largeZipMib} MiB; goal <= 3 x zip`);
  for (let run = 1; run <= smallChangeRuns; run++) {
    const { child, address } = await startServer(home, buildDir);
    const page = await openChromium(address, { size: [1280, 800] });
    let chromiumMs;
    try {
      settle();
      chromiumMs = await page.evaluate(smallChange);
    } finally {
      await page.close();
      child.kill();
    }
    checkSmallChange();
    boxes();
    settle();
    const windowMs = Number(await runInWindow(buildDir, home, smallChange));
    checkSmallChange();
    boxes();
    const peer = { zipChange: zipChangeMs('-q'), zipChangeGrow: zipChangeMs('-qg') };
    console.log(`run ${run}, ${load()}:`);
    printSmallChange(peer, chromiumMs, windowMs);
  }
}

// Every row, each engine in one page or window for all its runs.
async function allRows() {
  mkdirSync(at('out'));
  console.log(`one file of ${largeMib} MiB of log text; ${smallFiles} files of 1-4 KB in ${smallFolders} folders; a zip of ${RENAMED} files of 4 MiB, ${(statSync(at('renamed.zip')).size / MIB).toFixed(0)} MiB`);
  const chromium = { ...(await chromiumRun()), ...(await chromiumIntoRun()) };
  check('headless Chromium', chromium.escCancelled);
  const window = { ...(await windowRun()), ...(await windowIntoRun()) };
  check('desktop window', window.escCancelled);
  const peer = peers();
  const rows = [
    ['Alt+F5 of the large file', 'large', 'zipLarge', 'zip -r -6', 2],
    ['Alt+F5 of the small files', 'packed', 'zipSmall', 'zip -r -6', 2],
    ['F5 of the small files out of a zip', 'copied', 'unzip', 'unzip', 5],
    ['Ctrl+M of the files of a zip', 'renamed', 'zipnote', 'zipnote -w', null],
  ];
  for (const [name, page, peerKey, peerName, goal] of rows) {
    console.log(`\n${name}: ${peerName} ${seconds(peer[peerKey])} s${goal === null ? '' : `; goal <= ${goal} x`}`);
    console.log(`  headless Chromium through quorvastile-serve: ${seconds(chromium[page])} s, ${(chromium[page] / peer[peerKey]).toFixed(2)} x ${peerName}`);
    console.log(`  desktop window, WebKitGTK under Xvfb: ${seconds(window[page])} s, ${(window[page] / peer[peerKey]).toFixed(2)} x ${peerName}`);
  }
  console.log('  the longest the page stalled during the run (goal <= 100 ms), and an Esc with a second run\'s Enter, answered in:');
  const esc = (run) => `Esc ${run.escAnswered.toFixed(0)} ms (${run.escCancelled ? 'cancelled' : 'too late: the run ended'})`;
  console.log(`  headless Chromium: ${chromium.stall.toFixed(0)} ms, ${esc(chromium)}; desktop window: ${window.stall.toFixed(0)} ms, ${esc(window)}`);
  console.log('\nF5 of one file of log text into an open zip; goal <= 2 x zip -g, peak memory of the page\'s process < 500 MiB:');
  for (const mib of intoSizes) {
    const ratio = (ms) => (ms / peer.zipGrow[mib]).toFixed(2);
    console.log(`  ${mib} MiB: zip -g ${seconds(peer.zipGrow[mib])} s; headless Chromium ${seconds(chromium.into[mib].ms)} s, ${ratio(chromium.into[mib].ms)} x, renderer peak ${chromium.into[mib].peakMib.toFixed(0)} MiB; desktop window ${seconds(window.into[mib].ms)} s, ${ratio(window.into[mib].ms)} x, web process peak ${window.into[mib].peakMib.toFixed(0)} MiB`);
  }
  const largeZipMib = (statSync(at('large.zip')).size / MIB).toFixed(0);
  console.log(`\nA small change to a large zip: F5 of a file of 1 KiB into an open zip of ${largeZipMib} MiB; goal <= 3 x zip`);
  printSmallChange(peer, chromium.smallChange, window.smallChange);
  console.log(`\npeak resident memory of the page's process over the run (the large file: ${largeMib} MiB):`);
  console.log(`  headless Chromium, its renderer: ${chromium.peakMib.toFixed(0)} MiB; desktop window, its web process: ${window.peakMib.toFixed(0)} MiB`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
}

try {
  await (smallChangeOnly ? smallChangeRows() : allRows());
} finally {
  removeHome(home);
}
