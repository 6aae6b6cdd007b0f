// F5 in the page: a folder of 10,000 small files copied between two folders of a desktop drive, from
// the key press to the report, in headless Chromium through quorvastile-serve and in the desktop
// window (WebKitGTK, under Xvfb), beside `cp -r` of the same tree.
// Run from the repository root after a build: node bench/page_f5_bench.mjs [files]
// QV_BASELINE_BUILD_DIR names a second build (of an earlier version) measured in the same run.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { launchChromium, root, removeHome, runInWindow, seconds, startServer, tempHome } from './page_bench_support.mjs';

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

function countFiles(folder) {
  return readdirSync(folder, { recursive: true, withFileTypes: true }).filter((e) => e.isFile()).length;
}

function freshTarget() {
  rmSync(join(home, 'dst'), { recursive: true, force: true });
  mkdirSync(join(home, 'dst'));
}

function cpMs(round) {
  const target = join(home, `cp${round}`);
  const start = process.hrtime.bigint();
  execFileSync('cp', ['-r', tree, target]);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (countFiles(target) !== files) throw new Error('cp -r copied a different number of files');
  rmSync(target, { recursive: true });
  return ms;
}

// Runs in the page, as the user's keys: the right panel into dst, F5 on the tree, Enter; answers the
// milliseconds from that Enter to the report and the requests the page sent to the core meanwhile, by
// command (a batch counts once as ":batch" and once per call inside it).
async function copyByKeys(files) {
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
  await until(() => text('.toast') === `Copy: ${files} items.`);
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

async function chromiumMs(build) {
  const { child, address } = await startServer(home, build);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(address);
    const before = coreUsage(child.pid);
    const result = await page.evaluate(`(${copyByKeys})(${files})`);
    const after = coreUsage(child.pid);
    return { ...result, core: { cpuMs: after.cpuMs - before.cpuMs, switches: after.switches - before.switches } };
  } finally {
    await browser.close();
    child.kill();
  }
}

function windowMs(build) {
  return runInWindow(build, home, `(${copyByKeys})(${files})`);
}

function perFile(requests) {
  return Object.entries(requests)
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([name, n]) => `${name} ${(n / files).toFixed(3)}`)
    .join(', ');
}

// Both transports of one build, each on a fresh target, checked file by file count.
async function measure(build) {
  freshTarget();
  const browser = await chromiumMs(build);
  if (countFiles(join(home, 'dst', 'tree')) !== files) throw new Error('the page copied a different number of files');
  freshTarget();
  const desktop = await windowMs(build);
  if (countFiles(join(home, 'dst', 'tree')) !== files) throw new Error('the window copied a different number of files');
  return { browser, desktop };
}

try {
  const baselineBuild = process.env.QV_BASELINE_BUILD_DIR;
  const builds = baselineBuild ? [['baseline', baselineBuild], ['this build', buildDir]] : [['this build', buildDir]];
  const results = [];
  for (const [name, build] of builds) results.push([name, await measure(build)]);
  const cpRuns = [cpMs(0), cpMs(1)];
  const cpBest = Math.min(...cpRuns);
  console.log(`F5 of a folder of ${files} files of ${FILE_BYTES} bytes (${Math.ceil(files / PER_FOLDER)} folders) between two folders of one drive`);
  for (const [name, { browser, desktop }] of results) {
    if (builds.length > 1) console.log(`${name}:`);
    console.log(`headless Chromium through quorvastile-serve (Enter to report): ${seconds(browser.ms)} s, ${(browser.ms / cpBest).toFixed(2)} x cp -r`);
    console.log(`  requests per file: ${perFile(browser.requests)}`);
    console.log(`  the core (quorvastile-serve) per file: ${((browser.core.cpuMs * 1000) / files).toFixed(0)} us of processor time, ${(browser.core.switches / files).toFixed(2)} context switches`);
    console.log(`desktop window, WebKitGTK under Xvfb (Enter to report): ${seconds(desktop.ms)} s, ${(desktop.ms / cpBest).toFixed(2)} x cp -r`);
    console.log(`  requests per file: ${perFile(desktop.requests)}`);
  }
  console.log(`cp -r of the same tree: ${seconds(cpBest)} s (runs ${cpRuns.map(seconds).join(', ')} s); goal <= 3 x cp -r`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
} finally {
  removeHome(home);
}
