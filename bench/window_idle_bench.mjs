// The page at rest: processor time of the desktop window's web process (WebKitGTK under Xvfb) beside the same
// page in headless Chromium through quorvastile-serve (all of Chromium's processes), both on a home folder of
// `files` files, measured once the page has settled and the command line's caret has stopped, and while the
// caret blinks after a key (the window's key comes from xtest_keys of the test build). Goal: the window under
// 2 % of a core.
// Run from the repository root after a build: node bench/window_idle_bench.mjs [files] [seconds at rest]
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, root, startServer, tempHome } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 1000);
const seconds = Number(process.argv[3] ?? 8);
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
// The caret blinks for this long after the last input (web/src/cmdline/caret_blink.ts).
const BLINK_MS = 10_000;

const home = tempHome();
for (let i = 0; i < files; i++) writeFileSync(join(home, `file-${String(i).padStart(6, '0')}.txt`), '');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function cpuMs(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
  } catch {
    return 0; // the process has ended
  }
}

function children(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8');
  } catch {
    return '';
  }
}

function descendants(pid) {
  return children(pid).flatMap((child) => [child, ...descendants(child)]);
}

// Percent of one core that `pids()` used over `ms`.
async function usage(pids, ms) {
  const before = new Map(pids().map((pid) => [pid, cpuMs(pid)]));
  await sleep(ms);
  let used = 0;
  for (const [pid, start] of before) used += cpuMs(pid) - start;
  return (used / ms) * 100;
}

// At rest: `seconds` once the page has settled and the caret has stopped; blinking: from 1 s to 9 s after a key.
async function phases(pids, pressKey) {
  await sleep(BLINK_MS + 2000);
  const resting = await usage(pids, seconds * 1000);
  await pressKey();
  await sleep(1000);
  const blinking = await usage(pids, BLINK_MS - 2000);
  return { blinking, resting };
}

async function chromiumUsage() {
  const { child, address } = await startServer(home);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
    await page.goto(address);
    await page.waitForSelector('.panel.left .row');
    // Chromium's processes are this script's descendants, beside the server
    const engine = () => descendants(process.pid).filter((pid) => comm(pid).startsWith('chrom'));
    return await phases(engine, () => page.keyboard.press('Shift'));
  } finally {
    await browser.close();
    child.kill();
  }
}

// The window test host runs this in the page: a report once the panels are up, then nothing.
const READY = `(async () => {
  while (document.querySelectorAll('.panel.left .row').length < 2) await new Promise((r) => setTimeout(r, 50));
  const shell = window.__QUORVASTILE__;
  await fetch(shell.ipc + 'test_report', { method: 'POST', headers: { 'Content-Type': 'application/json', 'x-qv-key': shell.key, 'x-qv-call': '0' }, body: JSON.stringify({ result: '"ready"' }) });
})();`;

async function windowUsage() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const display = await new Promise((resolve) => xvfb.stdio[3].on('data', (chunk) => resolve(':' + chunk.toString().trim())));
    const state = mkdtempSync(join(home, '.window-'));
    const script = join(state, 'ready.js');
    writeFileSync(script, READY);
    const host = spawn(join(buildDir, 'tests', 'window_test_host'), [script], {
      env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: join(state, 'config'), XDG_DATA_HOME: join(state, 'data'), XDG_CACHE_HOME: join(state, 'cache') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    try {
      await new Promise((resolve, reject) => {
        let out = '';
        host.stdout.on('data', (chunk) => {
          out += chunk;
          if (out.includes('REPORT "ready"')) resolve();
        });
        host.on('exit', (code) => reject(new Error(`the window ended with ${code}`)));
      });
      const web = children(host.pid).filter((pid) => comm(pid).startsWith('WebKitWebProces'));
      if (web.length !== 1) throw new Error('the window has no web process');
      const pressKey = () =>
        new Promise((resolve) => spawn(join(buildDir, 'tests', 'xtest_keys'), ['Quorvastile', 'Shift_L'], { env: { ...process.env, DISPLAY: display } }).on('exit', resolve));
      return await phases(() => web, pressKey);
    } finally {
      host.kill();
    }
  } finally {
    xvfb.kill();
  }
}

try {
  const desktop = await windowUsage();
  const browser = await chromiumUsage();
  const pct = (n) => `${n.toFixed(2)} %`;
  console.log(`the page at rest on a folder of ${files} files (caret stopped: ${seconds} s; blinking: 8 s), processor time as a share of one core`);
  console.log(`desktop window (WebKitGTK web process, Xvfb): caret stopped ${pct(desktop.resting)}, caret blinking ${pct(desktop.blinking)}`);
  console.log(`headless Chromium through quorvastile-serve (all its processes): caret stopped ${pct(browser.resting)}, caret blinking ${pct(browser.blinking)}`);
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : 'n/a');
  console.log(`window / Chromium: caret stopped ${ratio(desktop.resting, browser.resting)}, caret blinking ${ratio(desktop.blinking, browser.blinking)}; goal: the window under 2 %`);
} finally {
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
}
