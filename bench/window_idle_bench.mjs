// The page at rest: processor time of the desktop window (its own process, WebKitGTK's processes and Xvfb) beside
// the same page in headless Chromium through quorvastile-serve (all of Chromium's processes and the server), both
// on a home folder of `files` files: the panels once the page has settled and the command line's caret has
// stopped, the panels while that caret blinks after a key, and the viewer (F3), the editor (F4) and a dialog
// (F7, its field focused) each left open. The keys come as the user's: playwright's in Chromium, xtest_keys of
// the test build in the window. Goal: each state at rest under 2 % of a core, in both programs.
// Run from the repository root after a build: node bench/window_idle_bench.mjs [files] [seconds at rest]
// With QV_BASE_BUILD_DIR set to another build (the one before a change), that build is measured first in the same
// run and each row shows both, with the ratio of this build to it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { children, comm, launchChromium, processTimes, root, startServer, tempHome, timeSpent } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 1000);
const seconds = Number(process.argv[3] ?? 8);
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');
const baseBuildDir = process.env.QV_BASE_BUILD_DIR;
// The carets blink for this long after the last input (web/src/ui/caret_blink.ts).
const BLINK_MS = 10_000;
const SETTLE_MS = BLINK_MS + 2000;

const home = tempHome();
for (let i = 0; i < files; i++) writeFileSync(join(home, `file-${String(i).padStart(6, '0')}.txt`), '');
// the first row after "..": what F3 and F4 open
const NOTES = '0-notes.txt';
writeFileSync(join(home, NOTES), Array.from({ length: 200 }, (_, i) => `line ${i + 1} of the notes, some words to show`).join('\n'));

// What is left open, in this order: the key that opens it (playwright's name, X's name), and the class its
// overlay has once it is up; Esc closes each.
const OPENED = [
  { name: 'viewer (F3)', keys: ['F3', 'F3'], overlay: 'overlay viewer' },
  { name: 'editor (F4)', keys: ['F4', 'F4'], overlay: 'overlay viewer editor' },
  { name: 'dialog (F7)', keys: ['F7', 'F7'], overlay: 'overlay' },
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Percent of one core that the program's processes used over `ms`, in all and by process.
async function usage(ms) {
  const before = processTimes();
  await sleep(ms);
  const spent = timeSpent(before, processTimes()).map(([label, used]) => [label, (used / ms) * 100]);
  return { total: spent.reduce((sum, [, pct]) => sum + pct, 0), spent };
}

// The panels at rest once the page has settled and the caret has stopped, and blinking from 1 s to 9 s after a
// key; then each of OPENED at rest, from the time its carets stop. `press(i)` presses OPENED[i]'s key and
// resolves once its overlay is up, `close()` presses Esc and resolves once no overlay is left.
async function phases({ pressShift, press, close }) {
  await sleep(SETTLE_MS);
  const resting = await usage(seconds * 1000);
  await pressShift();
  await sleep(1000);
  const blinking = await usage(BLINK_MS - 2000);
  const opened = [];
  for (const [index] of OPENED.entries()) {
    await press(index);
    await sleep(SETTLE_MS);
    opened.push(await usage(seconds * 1000));
    await close();
  }
  return { blinking, resting, opened };
}

async function chromiumUsage(build) {
  const { child, address } = await startServer(home, build);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
    await page.goto(address);
    await page.waitForSelector('.panel.left .row.cur');
    return await phases({
      pressShift: () => page.keyboard.press('Shift'),
      press: async (index) => {
        await page.keyboard.press(OPENED[index].keys[0]);
        await page.waitForFunction((cls) => [...document.querySelectorAll('.overlay')].some((o) => o.className === cls), OPENED[index].overlay);
      },
      close: async () => {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.querySelector('.overlay'));
      },
    });
  } finally {
    await browser.close();
    child.kill();
  }
}

// The window test host runs this in the page: a report once the panels are up, then one whenever the overlays
// in the page change (their classes, in order).
const READY = `(async () => {
  while (document.querySelectorAll('.panel.left .row').length < 2) await new Promise((r) => setTimeout(r, 50));
  const shell = window.__QUORVASTILE__;
  const report = (value) => fetch(shell.ipc + 'test_report', { method: 'POST', headers: { 'Content-Type': 'application/json', 'x-qv-key': shell.key, 'x-qv-call': '0' }, body: JSON.stringify({ result: JSON.stringify(value) }) });
  let shown = '';
  new MutationObserver(() => {
    const now = [...document.querySelectorAll('.overlay')].map((o) => o.className).join('|');
    if (now !== shown) void report({ overlays: (shown = now) });
  }).observe(document.body, { childList: true });
  await report('ready');
})();`;

async function windowUsage(build) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const display = await new Promise((resolve) => xvfb.stdio[3].on('data', (chunk) => resolve(':' + chunk.toString().trim())));
    const state = mkdtempSync(join(home, '.window-'));
    const script = join(state, 'ready.js');
    writeFileSync(script, READY);
    const host = spawn(join(build, 'tests', 'window_test_host'), [script], {
      env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: join(state, 'config'), XDG_DATA_HOME: join(state, 'data'), XDG_CACHE_HOME: join(state, 'cache') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    const waiters = [];
    host.stdout.on('data', (chunk) => {
      out += chunk;
      for (const waiter of waiters.splice(0)) waiter();
    });
    const ended = new Promise((_, reject) => host.on('exit', (code) => reject(new Error(`the window ended with ${code}`))));
    ended.catch(() => {});
    // Resolves once the host's last report answers `test`.
    const reported = async (test) => {
      for (;;) {
        const reports = out.split('\n').filter((line) => line.startsWith('REPORT '));
        if (reports.length > 0 && test(JSON.parse(reports.at(-1).slice('REPORT '.length)))) return;
        await Promise.race([new Promise((resolve) => waiters.push(resolve)), ended]);
      }
    };
    try {
      await reported((value) => value === 'ready');
      if (!children(host.pid).some((pid) => comm(pid).startsWith('WebKitWebProces'))) throw new Error('the window has no web process');
      const key = (name) =>
        new Promise((resolve) => spawn(join(build, 'tests', 'xtest_keys'), ['Quorvastile', name], { env: { ...process.env, DISPLAY: display } }).on('exit', resolve));
      return await phases({
        pressShift: () => key('Shift_L'),
        press: async (index) => {
          await key(OPENED[index].keys[1]);
          await reported((value) => value.overlays?.split('|').includes(OPENED[index].overlay));
        },
        close: async () => {
          await key('Escape');
          await reported((value) => value.overlays === '');
        },
      });
    } finally {
      host.kill();
    }
  } finally {
    xvfb.kill();
  }
}

// Every state of `build` at rest, in the window and in Chromium.
async function measure(build) {
  const desktop = await windowUsage(build);
  const browser = await chromiumUsage(build);
  return [
    ['panels, caret stopped', desktop.resting, browser.resting],
    ['panels, caret blinking', desktop.blinking, browser.blinking],
    ...OPENED.map((opened, i) => [`${opened.name} open`, desktop.opened[i], browser.opened[i]]),
  ];
}

try {
  console.log(`load average at the start: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
  const base = baseBuildDir ? await measure(baseBuildDir) : null;
  const rows = await measure(buildDir);
  const pct = (n) => `${n.toFixed(2)} %`;
  const ratio = (a, b) => (b.total > 0 ? (a.total / b.total).toFixed(2) : 'n/a');
  const parts = (u) => u.spent.filter(([, n]) => n >= 0.05).map(([label, n]) => `${label} ${n.toFixed(2)}`).join(', ');
  console.log(`the page at rest on a folder of ${files} files (at rest: ${seconds} s once carets stop; blinking: 8 s), processor time as a share of one core;`);
  console.log('desktop window = its own process, its WebKitGTK processes and Xvfb; Chromium = all processes of headless Chromium and quorvastile-serve');
  if (base) console.log(`this build ${buildDir} beside the build ${baseBuildDir}, measured first`);
  for (const [index, [name, window, chromium]] of rows.entries()) {
    console.log(`${name.padEnd(24)} window ${pct(window.total).padStart(8)}, Chromium ${pct(chromium.total).padStart(8)}, window / Chromium ${ratio(window, chromium)}`);
    if (base) {
      const [, baseWindow, baseChromium] = base[index];
      console.log(`${'  the build before'.padEnd(24)} window ${pct(baseWindow.total).padStart(8)}, Chromium ${pct(baseChromium.total).padStart(8)}; this / before: window ${ratio(window, baseWindow)}, Chromium ${ratio(chromium, baseChromium)}`);
    }
    console.log(`${''.padEnd(24)} (window: ${parts(window)}; Chromium: ${parts(chromium)})`);
  }
  console.log('goal: every row at rest (all but "caret blinking") under 2 % in both programs');
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
}
