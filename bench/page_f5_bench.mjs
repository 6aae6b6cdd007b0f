// F5 in the page: a folder of 10,000 small files copied between two folders of a desktop drive, from
// the key press to the report, in headless Chromium through quorvastile-serve and in the desktop
// window (WebKitGTK, under Xvfb), beside cp of the same tree: the time it takes, and the processor time
// of every process involved (the browser's or the window's, the core, Xvfb) beside that of cp. Three cases: into a new folder (beside
// `cp -r`), into folders that exist already where no name is taken (beside `cp -rT`), and the same with
// 100 names taken and "skip all" answered at the first question (beside `cp -rnT`, which skips them silently).
// Run from the repository root after a build: node bench/page_f5_bench.mjs [files]
// QV_BASELINE_BUILD_DIR names a second build (of an earlier version) measured in the same run.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { cpuMs, evaluateInChromium, processTimes, root, removeHome, runInWindow, seconds, startServer, tempHome, timeSpent, waitedChildrenCpuMs } from './page_bench_support.mjs';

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

// The peer's time and processor time.
function cpRun(kase, round) {
  const target = join(home, `cp${round}`);
  prepare(target, kase);
  const cpuBefore = waitedChildrenCpuMs();
  const start = process.hrtime.bigint();
  execFileSync(kase.peer[0], [...kase.peer.slice(1), tree, target]);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const cpuMs = waitedChildrenCpuMs() - cpuBefore;
  check(target, kase, kase.peer.join(' '));
  rmSync(target, { recursive: true });
  return { ms, cpuMs };
}

// Runs in the page, as the user's keys: the right panel into dst, then F5 on the tree, up to its dialog.
async function openCopyDialog() {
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
  // a question takes only keys pressed once the frame that paints it has run
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// Then Enter, and K ("skip all") at the first question when `taken` names are taken; answers the milliseconds
// from that Enter to the report and the requests the page sent to the core meanwhile, by command (a batch
// counts once as ":batch" and once per call inside it).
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
  const start = performance.now();
  press('Enter');
  if (taken > 0) {
    await until(() => text('.dlg-title') === 'File exists');
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    press('k');
  }
  const copied = files - taken;
  await until(() => text('.toast') === `Copy: ${copied} item${copied === 1 ? '' : 's'}${taken > 0 ? `, ${taken} skipped` : ''}.`);
  const ms = performance.now() - start;
  window.fetch = sent;
  return { ms, requests };
}

// The processor time of a process so far (all its threads, ended ones too) and the context switches of its
// threads still running (the core's pool threads outlive a copy by seconds).
function coreUsage(pid) {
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
  return { cpuMs: cpuMs(pid), switches };
}

// Chromium is driven without playwright, whose network events would add their own work to the browser's.
async function chromiumMs(build, taken) {
  const { child, address } = await startServer(home, build);
  try {
    const samples = [];
    const sample = () => samples.push({ times: processTimes(), core: coreUsage(child.pid) });
    const scripts = [`(${openCopyDialog})()`, `(${copyByKeys})(${files}, ${taken})`];
    const result = await evaluateInChromium(address, scripts, { size: [1280, 800], before: (index) => index === 1 && sample(), after: (index) => index === 1 && sample() });
    const [before, after] = samples;
    const core = { cpuMs: after.core.cpuMs - before.core.cpuMs, switches: after.core.switches - before.core.switches };
    return { ...result, core, spent: timeSpent(before.times, after.times) };
  } finally {
    child.kill();
  }
}

// In the window, a mark is a report on the host's standard output; the page goes on once this script has
// taken its sample and made the marker file it waits for.
async function windowMs(build, taken) {
  const mark = `async (n) => {
    const marker = ${JSON.stringify(home.split('/').filter(Boolean))}.concat('.mark-' + n);
    await window.qvBench.bridge().invoke('test_report', { result: JSON.stringify({ mark: n }) });
    while (!(await window.qvBench.bridge().invoke('fs_stat', { drive: 'C', path: marker }))) await new Promise((r) => setTimeout(r, 20));
  }`;
  const call = `(async (mark) => {
    await (${openCopyDialog})();
    await mark(1);
    const result = await (${copyByKeys})(${files}, ${taken});
    await mark(2);
    return result;
  })(${mark})`;
  const samples = [];
  const result = await runInWindow(build, home, call, (out) => {
    const marks = out.match(/^REPORT \{"mark":\d+\}$/gm)?.length ?? 0;
    while (samples.length < marks) {
      samples.push(processTimes());
      writeFileSync(join(home, `.mark-${samples.length}`), '');
    }
  });
  for (let n = 1; n <= samples.length; n++) rmSync(join(home, `.mark-${n}`), { force: true });
  return { ...result, spent: timeSpent(samples[0], samples[1]) };
}

function cpuSum(spent) {
  return spent.reduce((sum, [, ms]) => sum + ms, 0);
}

function cpuLine(spent, cpCpuMs, peer) {
  const total = cpuSum(spent);
  const parts = spent.filter(([, ms]) => ms > 0).map(([label, ms]) => `${label} ${seconds(ms)}`).join(', ');
  return `  processor time ${seconds(total)} s, ${(total / cpCpuMs).toFixed(2)} x ${peer} (${parts})`;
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
  console.log(`load average at the start: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
  console.log(`F5 of a folder of ${files} files of ${FILE_BYTES} bytes (${Math.ceil(files / PER_FOLDER)} folders) between two folders of one drive`);
  for (const kase of CASES) {
    const results = [];
    for (const [name, build] of builds) results.push([name, await measure(build, kase)]);
    const cpRuns = [cpRun(kase, 0), cpRun(kase, 1)];
    const cpBest = Math.min(...cpRuns.map((run) => run.ms));
    const cpCpuMs = Math.min(...cpRuns.map((run) => run.cpuMs));
    const peer = kase.peer.join(' ');
    console.log(`\n${kase.name}:`);
    for (const [name, { browser, desktop }] of results) {
      if (builds.length > 1) console.log(`${name}:`);
      console.log(`headless Chromium through quorvastile-serve (Enter to report): ${seconds(browser.ms)} s, ${(browser.ms / cpBest).toFixed(2)} x ${peer}`);
      console.log(`  requests per file: ${perFile(browser.requests)}`);
      console.log(cpuLine(browser.spent, cpCpuMs, peer));
      console.log(`  the core (quorvastile-serve) per file: ${((browser.core.cpuMs * 1000) / files).toFixed(0)} us of processor time, ${(browser.core.switches / files).toFixed(2)} context switches`);
      console.log(`desktop window, WebKitGTK under Xvfb (Enter to report): ${seconds(desktop.ms)} s, ${(desktop.ms / cpBest).toFixed(2)} x ${peer}`);
      console.log(cpuLine(desktop.spent, cpCpuMs, peer));
      console.log(`  requests per file: ${perFile(desktop.requests)}`);
    }
    console.log(`${peer} of the same tree: ${seconds(cpBest)} s, processor time ${seconds(cpCpuMs)} s (runs ${cpRuns.map((run) => seconds(run.ms)).join(', ')} s); goal <= 3 x ${peer}`);
  }
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
