// F4 of a 6.7 MB log in the page: from the key press (the large-file question answered at once) to an
// editable area laid out on the screen, then one line added and Ctrl+S to "saved", in headless Chromium
// through quorvastile-serve (driven without playwright, whose network events slow uploads of bytes) and in the
// desktop window (WebKitGTK, under Xvfb), beside `cat` of the file. Then keys on a line of a megabyte (a JSON
// text on one line) in the editor, beside a plain text area holding the same text in the same page, in
// headless Chromium: each key from the keyboard to the second frame after it.
// Run from the repository root after a build: node bench/page_edit_bench.mjs [MB] [MB of the long line]
import { spawnSync } from 'node:child_process';
import { closeSync, openSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { evaluateInChromium, openChromium, root, removeHome, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

const megabytes = Number(process.argv[2] ?? 6.7);
const lineMegabytes = Number(process.argv[3] ?? 1);
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');
const NAME = 'server.log';
const LINE_NAME = 'one-line.json';
const KEYS_TIMED = 10;
const ADDED = 'one more line\n';

// Log lines of varied length, so the text area has many lines of different widths to lay out.
function logText(bytes) {
  const lines = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const line = `2024-05-01 12:${String(Math.floor(i / 60) % 60).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}.${String(i % 1000).padStart(3, '0')} INFO worker-${i % 16} request ${i} served ${'/path/segment'.repeat(i % 5)} in ${i % 97} ms\n`;
    lines.push(line);
    size += line.length;
  }
  return lines.join('').slice(0, bytes);
}

// A JSON text on one line, without blanks, as a minified file or a machine's record is.
function oneLineJson(bytes) {
  const items = [];
  let size = 2;
  for (let i = 0; size < bytes; i++) {
    const item = JSON.stringify({ id: i, name: `item-${i}`, tags: ['a', 'b'], ok: i % 3 === 0 });
    items.push(item);
    size += item.length + 1;
  }
  return `[${items.join(',')}]`;
}

const home = tempHome();
const file = join(home, NAME);
const original = logText(Math.round(megabytes * 1e6));
writeFileSync(file, original);
const longLine = oneLineJson(Math.round(lineMegabytes * 1e6));
writeFileSync(join(home, LINE_NAME), longLine);

function catMs() {
  const devNull = openSync('/dev/null', 'w');
  try {
    const start = process.hrtime.bigint();
    const { status } = spawnSync('cat', [file], { stdio: ['ignore', devNull, 'inherit'] });
    if (status !== 0) throw new Error('cat failed');
    return Number(process.hrtime.bigint() - start) / 1e6;
  } finally {
    closeSync(devNull);
  }
}

// Runs in the page, as the user's keys: F4 on the file, a click on the large-file question's Edit anyway, Ctrl+End
// and a line typed there, Ctrl+S, Esc. Answers the milliseconds from F4 to the editable area after two frames
// (laid out and painted) and from Ctrl+S to "saved".
async function editByKeys(name, added) {
  const until = (test) => new Promise((resolve) => {
    const look = () => (test() ? resolve() : setTimeout(look, 1));
    look();
  });
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const press = (key, init = {}) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  // the left panel turns active once the page takes keys
  await until(() => document.querySelector('.panel.left.active .row.cur'));
  press('Home');
  for (let i = 0; i < 20 && text('.panel.left .row.cur .nm') !== name; i++) press('ArrowDown');
  if (text('.panel.left .row.cur .nm') !== name) throw new Error(`the cursor is not on ${name}`);
  const start = performance.now();
  press('F4');
  await until(() => document.querySelector('.dialog .btn.primary'));
  document.querySelector('.dialog .btn.primary').click();
  await until(() => document.querySelector('.ed-ta'));
  await frame();
  await frame();
  const openMs = performance.now() - start;
  // Ctrl+End, then the line typed as the browser delivers text to the focused field: its value, then an input event
  press('End', { ctrlKey: true });
  const field = document.activeElement;
  field.value = added;
  field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: added }));
  const saveStart = performance.now();
  press('s', { ctrlKey: true });
  await until(() => text('.v-info') === 'saved' || text('.v-info').startsWith('save failed'));
  const saveMs = performance.now() - saveStart;
  if (text('.v-info') !== 'saved') throw new Error(text('.v-info'));
  press('Escape');
  await until(() => !document.querySelector('.overlay'));
  return { openMs, saveMs };
}

function checkSaved(where) {
  if (readFileSync(file, 'utf8') !== original + ADDED) throw new Error(`${where}: the saved file is not the text with the added line`);
  writeFileSync(file, original);
}

async function chromiumRun() {
  const { child, address } = await startServer(home, buildDir);
  try {
    return await evaluateInChromium(address, [`(${editByKeys})(${JSON.stringify(NAME)}, ${JSON.stringify(ADDED)})`], { size: [1280, 800] });
  } finally {
    child.kill();
  }
}

// The keys timed on the long line, as the keyboard sends them.
const TYPE = { key: 'x', code: 'KeyX', keyCode: 88, text: 'x' };
const LEFT = { key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37 };
const SHIFT_LEFT = { ...LEFT, modifiers: 8 };
const HOME = { key: 'Home', code: 'Home', keyCode: 36 };
const END = { key: 'End', code: 'End', keyCode: 35 };
const KEY_RUNS = [
  ['a letter typed at the end', END, TYPE],
  ['Left', null, LEFT],
  ['Shift+Left', null, SHIFT_LEFT],
  ['a letter typed at the start', HOME, TYPE],
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// The median milliseconds of KEYS_TIMED presses of `key`, each from the keyboard to the second frame after it
// (handled, laid out and painted), after `before` (not timed).
async function keyRun(session, before, key) {
  if (before) await session.press(before);
  const times = [];
  for (let i = 0; i < KEYS_TIMED; i++) {
    const start = process.hrtime.bigint();
    await session.press(key);
    await session.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

// Runs in the page: F4 on the file, its editor laid out.
async function openInEditor(name) {
  const until = (test) => new Promise((resolve) => {
    const look = () => (test() ? resolve() : setTimeout(look, 1));
    look();
  });
  const press = (key) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  await until(() => document.querySelector('.panel.left.active .row.cur'));
  press('Home');
  for (let i = 0; i < 20 && text('.panel.left .row.cur .nm') !== name; i++) press('ArrowDown');
  press('F4');
  await until(() => document.querySelector('.ed-line'));
}

// Runs in the page: leaves the editor without saving, and puts a plain text area with `text` in its place (in
// an overlay, so that the page's keys leave it alone), the caret at the start.
async function textAreaInstead(text) {
  const until = (test) => new Promise((resolve) => {
    const look = () => (test() ? resolve() : setTimeout(look, 1));
    look();
  });
  const press = (key) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  press('Escape');
  await until(() => document.querySelector('.dialog'));
  // a question takes only keys pressed once the frame that paints it has run
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  press('d');
  await until(() => !document.querySelector('.overlay'));
  const area = document.createElement('textarea');
  area.spellcheck = false;
  area.wrap = 'off';
  area.style.cssText = 'width: 1000px; height: 600px; font: 13px monospace; white-space: pre';
  const holder = document.createElement('div');
  holder.className = 'overlay';
  holder.append(area);
  document.body.append(holder);
  area.value = text;
  area.focus();
  area.setSelectionRange(0, 0);
}

async function longLineRun() {
  const { child, address } = await startServer(home, buildDir);
  const session = await openChromium(address, { size: [1280, 800] });
  try {
    await session.evaluate(`(${openInEditor})(${JSON.stringify(LINE_NAME)})`);
    const editor = [];
    for (const [, before, key] of KEY_RUNS) editor.push(await keyRun(session, before, key));
    await session.evaluate(`(${textAreaInstead})(${JSON.stringify(longLine)})`);
    const area = [];
    for (const [, before, key] of KEY_RUNS) area.push(await keyRun(session, before, key));
    return { editor, area };
  } finally {
    await session.close();
    child.kill();
  }
}

try {
  const browser = await chromiumRun();
  checkSaved('Chromium');
  const desktop = await runInWindow(buildDir, home, `(${editByKeys})(${JSON.stringify(NAME)}, ${JSON.stringify(ADDED)})`);
  checkSaved('window');
  const cat = catMs();
  console.log(`F4 of a ${(original.length / 1e6).toFixed(1)} MB log (${original.split('\n').length - 1} lines) to an editable area, and Ctrl+S after one added line`);
  console.log(`headless Chromium through quorvastile-serve: open ${seconds(browser.openMs)} s (goal 1 s), save ${seconds(browser.saveMs)} s (goal 1 s)`);
  console.log(`desktop window, WebKitGTK under Xvfb: open ${seconds(desktop.openMs)} s (goal 2 s), save ${seconds(desktop.saveMs)} s (goal 1 s)`);
  console.log(`cat of the file: ${seconds(cat)} s; open / cat: Chromium ${(browser.openMs / cat).toFixed(0)} x, window ${(desktop.openMs / cat).toFixed(0)} x`);
  const keys = await longLineRun();
  console.log(`keys on a line of ${(longLine.length / 1e6).toFixed(2)} MB in headless Chromium, median of ${KEYS_TIMED} each, from the key to the second frame after it (goal: within 2 x of the text area)`);
  KEY_RUNS.forEach(([what], i) => {
    console.log(`  ${what}: editor ${keys.editor[i].toFixed(1)} ms, text area ${keys.area[i].toFixed(1)} ms, editor / text area ${(keys.editor[i] / keys.area[i]).toFixed(2)}`);
  });
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
