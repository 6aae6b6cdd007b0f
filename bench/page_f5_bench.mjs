// F5 in the page: a folder of 10,000 small files copied between two folders of a desktop drive, from
// the key press to the report, in headless Chromium through quorvastile-serve and in the desktop
// window (WebKitGTK, under Xvfb), beside cp of the same tree. Three cases: into a new folder (beside
// `cp -r`), into folders that exist already where no name is taken (beside `cp -rT`), and the same with
// 100 names taken and "skip all" answered at the first question (beside `cp -rnT`, which skips them silently).
// Run from the repository root after a build: node bench/page_f5_bench.mjs [files]
// QV_BASELINE_BUILD_DIR names a second build (of an earlier version) measured in the same run.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { harnessScript, launchChromium, root, seconds, startServer, tempHome } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 10_000);
const PER_FOLDER = 1000;
const FILE_BYTES = 1024;
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');

const home = tempHome();
const tree = join(home, 'tree');
for (let i = 0; i < files; i++) {
  const folder = join(tree, `part${Math.floor(i / PER_FOLDER)}`);
  if (i % PER_FOLDER === 0) mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `file-${i}.txt`), Buffer.alloc(FILE_BYTES, i % 251));
}

const TAKEN = 100;
const TAKEN_TEXT = 'taken';

function countFiles(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter((e) => e.isFile()).length;
}

// The target of one case at `target`: nothing, the tree's folders, or those with TAKEN names taken (spread
// over the tree).
const CASES = [
  { name: 'into a new folder', peer: ['cp', '-r'], folders: false, taken: 0 },
  { name: 'into existing folders, no name taken', peer: ['cp', '-rT'], folders: true, taken: 0 },
  { name: `into existing folders, ${TAKEN} names taken, "skip all"`, peer: ['cp', '-rnT'], folders: true, taken: TAKEN },
];

function takenName(k) {
  const i = Math.floor((k * files) / TAKEN);
  return join(`part${Math.floor(i / PER_FOLDER)}`, `file-${i}.txt`);
}

function prepare(target, kase) {
  rmSync(target, { recursive: true, force: true });
  if (!kase.folders) return;
  for (let f = 0; f < Math.ceil(files / PER_FOLDER); f++) mkdirSync(join(target, `part${f}`), { recursive: true });
  for (let k = 0; k < kase.taken; k++) writeFileSync(join(target, takenName(k)), TAKEN_TEXT);
}

// The copy holds every file once, and the taken ones as they were.
function check(target, kase, who) {
  if (countFiles(target) !== files) throw new Error(`${who} copied a different number of files`);
  for (let k = 0; k < kase.taken; k++) {
    if (readFileSync(join(target, takenName(k)), 'utf8') !== TAKEN_TEXT) throw new Error(`${who} replaced a taken file`);
  }
}

function freshTarget(kase) {
  rmSync(join(home, 'dst'), { recursive: true, force: true });
  mkdirSync(join(home, 'dst'));
  prepare(join(home, 'dst', 'tree'), kase);
}

function cpMs(kase, round) {
  const target = join(home, `cp${round}`);
  prepare(target, kase);
  const start = process.hrtime.bigint();
  execFileSync(kase.peer[0], [...kase.peer.slice(1), tree, target]);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  check(target, kase, kase.peer.join(' '));
  rmSync(target, { recursive: true });
  return ms;
}

// Runs in the page, as the user's keys: the right panel into dst, F5 on the tree, Enter, and K ("skip all")
// at the first question when `taken` names are taken; answers the milliseconds from that Enter to the report
// and the requests the page sent to the core meanwhile, by command (a batch counts once as ":batch" and once
// per call inside it).
async function copyByKeys(files, taken) {
  const requests = {};
  const count = (name, n = 1) => (requests[name] = (requests[name] ?? 0) + n);
  const sent = window.fetch;
  window.fetch = (url, init) => {
    const name = decodeURIComponent(String(url).split('/').pop());
    count(name);
    if (name === ':batch') {
      // per call: name, line feed, arguments, line feed
      const lines = init.body.split('\n');
      for (let i = 0; i + 1 < lines.length; i += 2) count(lines[i]);
    }
    return sent(url, init);
  };
  const until = (test) => new Promise((resolve) => {
    const look = () => (test() ? resolve() : setTimeout(look, 5));
    look();
  });
  const press = (key) => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  const text = (selector) => document.querySelector(selector)?.textContent ?? '';
  await until(() => document.querySelector('.panel.right .row.cur'));
  press('Tab');
  press('Enter');
  await until(() => text('.panel.right .hdr .path').endsWith('/dst'));
  press('Tab');
  press('ArrowDown');
  if (text('.panel.left .row.cur .nm') !== 'tree') throw new Error('the cursor is not on the tree');
  press('F5');
  await until(() => document.querySelector('.dialog input'));
  const start = performance.now();
  press('Enter');
  if (taken > 0) {
    await until(() => text('.dlg-title') === 'File exists');
    press('k');
  }
  const copied = files - taken;
  await until(() => text('.toast') === `Copy: ${copied} item${copied === 1 ? '' : 's'}${taken > 0 ? `, ${taken} skipped` : ''}.`);
  const ms = performance.now() - start;
  window.fetch = sent;
  return { ms, requests };
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// The processor time of a process so far (all its threads, ended ones too) and the context switches of its
// threads still running (the core's pool threads outlive a copy by seconds).
function coreUsage(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const cpuMs = ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
  let switches = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      switches += Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]);
      switches += Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(status)[1]);
    } catch {
      // the thread ended meanwhile
    }
  }
  return { cpuMs, switches };
}

async function chromiumMs(build, taken) {
  const { child, address } = await startServer(home, build);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(address);
    const before = coreUsage(child.pid);
    const result = await page.evaluate(`(${copyByKeys})(${files}, ${taken})`);
    const after = coreUsage(child.pid);
    return { ...result, core: { cpuMs: after.cpuMs - before.cpuMs, switches: after.switches - before.switches } };
  } finally {
    await browser.close();
    child.kill();
  }
}

async function windowMs(build, taken) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const display = await new Promise((resolve) => xvfb.stdio[3].on('data', (chunk) => resolve(':' + chunk.toString().trim())));
    const state = mkdtempSync(join(home, '.window-'));
    const script = join(state, 'bench.js');
    const report = `window.qvBench.bridge().invoke('test_report', { result: JSON.stringify(r) })`;
    writeFileSync(script, `${await harnessScript('page_bench_harness.ts')}\n(${copyByKeys})(${files}, ${taken}).then((r) => r, (e) => ({ error: String(e) })).then((r) => ${report}).then(() => window.qvBench.bridge().closeWindow());\n`);
    const host = spawn(join(build, 'tests', 'window_test_host'), [script], {
      // a fresh page state per window, so that no panel comes back where an earlier run left it
      env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: join(state, 'config'), XDG_DATA_HOME: join(state, 'data'), XDG_CACHE_HOME: join(state, 'cache') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    host.stdout.on('data', (chunk) => (out += chunk));
    await new Promise((resolve) => host.on('exit', resolve));
    const reported = JSON.parse(/^REPORT (.*)$/m.exec(out)?.[1] ?? '{"error":"no report"}');
    if (reported.error) throw new Error(reported.error);
    return reported;
  } finally {
    xvfb.kill();
  }
}

function perFile(requests) {
  return Object.entries(requests)
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([name, n]) => `${name} ${(n / files).toFixed(3)}`)
    .join(', ');
}

// Both transports of one build in one case, each on a fresh target, checked file by file.
async function measure(build, kase) {
  const target = join(home, 'dst', 'tree');
  freshTarget(kase);
  const browser = await chromiumMs(build, kase.taken);
  check(target, kase, 'the page');
  freshTarget(kase);
  const desktop = await windowMs(build, kase.taken);
  check(target, kase, 'the window');
  return { browser, desktop };
}

try {
  const baselineBuild = process.env.QV_BASELINE_BUILD_DIR;
  const builds = baselineBuild ? [['baseline', baselineBuild], ['this build', buildDir]] : [['this build', buildDir]];
  console.log(`F5 of a folder of ${files} files of ${FILE_BYTES} bytes (${Math.ceil(files / PER_FOLDER)} folders) between two folders of one drive`);
  for (const kase of CASES) {
    const results = [];
    for (const [name, build] of builds) results.push([name, await measure(build, kase)]);
    const cpRuns = [cpMs(kase, 0), cpMs(kase, 1)];
    const cpBest = Math.min(...cpRuns);
    const peer = kase.peer.join(' ');
    console.log(`\n${kase.name}:`);
    for (const [name, { browser, desktop }] of results) {
      if (builds.length > 1) console.log(`${name}:`);
      console.log(`headless Chromium through quorvastile-serve (Enter to report): ${seconds(browser.ms)} s, ${(browser.ms / cpBest).toFixed(2)} x ${peer}`);
      console.log(`  requests per file: ${perFile(browser.requests)}`);
      console.log(`  the core (quorvastile-serve) per file: ${((browser.core.cpuMs * 1000) / files).toFixed(0)} us of processor time, ${(browser.core.switches / files).toFixed(2)} context switches`);
      console.log(`desktop window, WebKitGTK under Xvfb (Enter to report): ${seconds(desktop.ms)} s, ${(desktop.ms / cpBest).toFixed(2)} x ${peer}`);
      console.log(`  requests per file: ${perFile(desktop.requests)}`);
    }
    console.log(`${peer} of the same tree: ${seconds(cpBest)} s (runs ${cpRuns.map(seconds).join(', ')} s); goal <= 3 x ${peer}`);
  }
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  // the window's helper processes may still be leaving files in its cache
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  } catch (error) {
    console.warn(`could not remove ${home}: ${error}`);
  }
}
