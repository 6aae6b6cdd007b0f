// Zips in the page, in headless Chromium through quorvastile-serve and in the desktop window (WebKitGTK under
// Xvfb), side by side with Info-ZIP in one run, each driven by the user's keys from the key press that starts it
// to its report: Alt+F5 of one large file and of a folder of many small ones into a new zip beside `zip -r -6`
// of the same files, F5 of the small files out of a zip into a new folder beside `unzip`, and Ctrl+M of the
// 20 files of a zip of about 30 MB (one new name each) beside `zipnote -w`. Each line gives the page's time and
// its ratio to the peer; the peak memory of the page's process follows.
// Run from the repository root after a build: node bench/page_zip_bench.mjs [large MiB] [small files]
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { evaluateInChromium, peakMemoryMib, removeHome, root, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const largeMib = Number(process.argv[2] ?? 256);
const smallFiles = Number(process.argv[3] ?? 3000);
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

mkdirSync(at('src'));
for (let part = 0; part < largeMib; part += 16) writeFileSync(at('src', 'large.log'), text(Math.min(16, largeMib - part) * MIB), { flag: part === 0 ? 'w' : 'a' });
for (let i = 0; i < smallFiles; i++) {
  const folder = at('src', 'small', `part${Math.floor(i / PER_FOLDER)}`);
  if (i % PER_FOLDER === 0) mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `file-${i}.txt`), text(1000 + (random() % 3000)));
}
execFileSync('zip', ['-qr6', at('small.zip'), 'small'], { cwd: at('src') });
const RENAMED = 20;
mkdirSync(at('renamed'));
for (let i = 0; i < RENAMED; i++) writeFileSync(at('renamed', `part-${i}.log`), text(4 * MIB));
execFileSync('zip', ['-qr6', at('renamed.zip'), '.'], { cwd: at('renamed') });
rmSync(at('renamed'), { recursive: true });
copyFileSync(at('renamed.zip'), at('renamed-as-made.zip'));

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
  // zipnote's list with a new name after each entry's line, as Ctrl+M's mask names them
  const notes = execFileSync('zipnote', [at('renamed.zip')], { encoding: 'utf8' }).replace(/^@ part-(\d+)\.log$/gm, '@ part-$1.log\n@=renamed-part-$1.log');
  const start = process.hrtime.bigint();
  execFileSync('zipnote', ['-w', at('renamed.zip')], { input: notes });
  const zipnote = Number(process.hrtime.bigint() - start) / 1e6;
  for (const name of ['peer-large.zip', 'peer-small.zip', 'peer-out']) rmSync(at(name), { recursive: true, force: true });
  return { zipLarge, zipSmall, unzip, zipnote };
}

// Runs in the page, as the user's keys: the right panel into out, the left into src; Alt+F5 on large.log with
// the zip format chosen, then on the folder small; back up, Enter on small.zip, F5 of its folder small. Answers
// the milliseconds of each from the key that starts it (Enter in its form) to its report.
async function zipByKeys(files, folders) {
  const until = (test) => new Promise((resolve) => {
    const look = () => (test() ? resolve() : setTimeout(look, 5));
    look();
  });
  const press = (key, init = {}) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  const cursorTo = (side, name) => {
    press('Home');
    for (let i = 0; i < 50 && text(`.panel.${side} .row.cur .nm`) !== name; i++) press('ArrowDown');
    if (text(`.panel.${side} .row.cur .nm`) !== name) throw new Error(`no ${name} in the ${side} panel`);
  };
  const enter = async (side, name, shown) => {
    await until(() => document.querySelector(`.panel.${side}.active .row.cur`));
    cursorTo(side, name);
    press('Enter');
    await until(() => text(`.panel.${side} .hdr .path`).endsWith(shown) && document.querySelector(`.panel.${side} .row.cur`));
  };
  const reported = async (report) => {
    const start = performance.now();
    await until(() => text('.toast') === report);
    return performance.now() - start;
  };
  const packByKeys = async (name, report) => {
    cursorTo('left', name);
    press('F5', { altKey: true });
    await until(() => document.querySelector('.dialog select'));
    const format = document.querySelector('.dialog select');
    format.value = 'zip';
    format.dispatchEvent(new Event('change', { bubbles: true }));
    press('Enter');
    return reported(report);
  };
  // the left panel turns active once the page takes keys
  await until(() => document.querySelector('.panel.left.active .row.cur'));
  press('Tab');
  await enter('right', 'out', '/out');
  press('Tab');
  await enter('left', 'src', '/src');
  const large = await packByKeys('large.log', 'Packed: 1 item.');
  const packed = await packByKeys('small', `Packed: ${files + folders + 1} items.`);
  cursorTo('left', '..');
  press('Enter');
  await until(() => !text('.panel.left .hdr .path').endsWith('/src'));
  await enter('left', 'small.zip', 'small.zip');
  cursorTo('left', 'small');
  press('F5');
  await until(() => document.querySelector('.dialog input'));
  press('Enter');
  const copied = await reported(`Copy: ${files} items.`);
  cursorTo('left', '..');
  press('Enter');
  await until(() => !text('.panel.left .hdr .path').endsWith('small.zip'));
  await enter('left', 'renamed.zip', 'renamed.zip');
  press('a', { ctrlKey: true });
  press('m', { ctrlKey: true });
  await until(() => document.querySelector('.mr-dlg'));
  const mask = document.activeElement;
  mask.value = 'renamed-[N]';
  mask.dispatchEvent(new Event('input', { bubbles: true }));
  await until(() => text('.mr-dlg .mr-status').includes('will be renamed'));
  press('Enter');
  const start = performance.now();
  await until(() => document.querySelector('.mr-dlg .mr-status.good'));
  const renamed = performance.now() - start;
  press('Escape');
  await until(() => !document.querySelector('.mr-dlg'));
  return { large, packed, copied, renamed };
}

// The files the page made are what the peers make of the same sources.
function check(who) {
  for (const name of ['large.zip', 'small.zip']) execFileSync('unzip', ['-tqq', at('out', name)]);
  execFileSync('diff', ['-r', at('src', 'small'), at('out', 'small')]);
  const unpacked = at('out', 'unpacked');
  execFileSync('unzip', ['-q', at('out', 'large.zip'), '-d', unpacked]);
  execFileSync('unzip', ['-q', at('out', 'small.zip'), '-d', unpacked]);
  execFileSync('cmp', [at('src', 'large.log'), join(unpacked, 'large.log')]);
  execFileSync('diff', ['-r', at('src', 'small'), join(unpacked, 'small')]);
  execFileSync('unzip', ['-tqq', at('renamed.zip')]);
  const names = execFileSync('unzip', ['-Z1', at('renamed.zip')], { encoding: 'utf8' }).trim().split('\n').sort();
  const expected = Array.from({ length: RENAMED }, (_, i) => `renamed-part-${i}.log`).sort();
  if (names.join() !== expected.join()) throw new Error(`renamed.zip holds ${names.join(', ')}`);
  copyFileSync(at('renamed-as-made.zip'), at('renamed.zip'));
  rmSync(at('out'), { recursive: true });
  mkdirSync(at('out'));
  console.log(`  ${who}: the zips test whole and hold the sources; the copy is the folder`);
}

const call = `(${zipByKeys})(${smallFiles}, ${smallFolders})`;

async function chromiumRun() {
  const { child, address } = await startServer(home, buildDir);
  try {
    let peakMib = 0;
    const result = await evaluateInChromium(address, [call], { size: [1280, 800], beforeClose: (pid) => (peakMib = peakMemoryMib(pid, /--type=renderer/)) });
    return { ...result, peakMib };
  } finally {
    child.kill();
  }
}

async function windowRun() {
  let peakMib = 0;
  const result = await runInWindow(buildDir, home, call, (_, pid) => (peakMib = Math.max(peakMib, peakMemoryMib(pid, /WebKitWebProces/))));
  return { ...result, peakMib };
}

try {
  mkdirSync(at('out'));
  console.log(`one file of ${largeMib} MiB of log text; ${smallFiles} files of 1-4 KB in ${smallFolders} folders; a zip of ${RENAMED} files of 4 MiB, ${(statSync(at('renamed.zip')).size / MIB).toFixed(0)} MiB`);
  const chromium = await chromiumRun();
  check('headless Chromium');
  const window = await windowRun();
  check('desktop window');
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
  console.log(`\npeak resident memory of the page's process over the run (the large file: ${largeMib} MiB):`);
  console.log(`  headless Chromium, its renderer: ${chromium.peakMib.toFixed(0)} MiB; desktop window, its web process: ${window.peakMib.toFixed(0)} MiB`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
