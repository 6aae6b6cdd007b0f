// What the page benchmarks share: a temporary home, the loopback server on it, Debian's Chromium, and a
// harness module of bench/ bundled into one script for the page.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const root = resolve(import.meta.dirname, '..');
const requireWeb = createRequire(join(root, 'web', 'package.json'));
const { chromium } = requireWeb('playwright-core');
export const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');
// No bench waits without a bound: the longest any one run in a page or a window may take, and the longest a
// program may take to start.
export const RUN_LIMIT_MS = 30 * 60 * 1000;
const START_LIMIT_MS = 60 * 1000;

// `promise`, or a failure naming `what` once `ms` have passed; `onLate` runs then (to stop what it waits for).
export function withinLimit(promise, ms, what, onLate = () => {}) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => {
      onLate();
      reject(new Error(`${what} took longer than ${Math.round(ms / 1000)} s`));
    }, ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export function tempHome() {
  return mkdtempSync(join(tmpdir(), 'qv-bench-'));
}

// `program` is the test build of the server unless a bench needs the program itself.
export function startServer(home, build = buildDir, program = join('tests', 'serve_test_host')) {
  const child = spawn(join(build, program), [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const started = new Promise((resolveAddress, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(out);
      if (found) resolveAddress({ child, address: found[0] });
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  return withinLimit(started, START_LIMIT_MS, 'the server\'s start', () => child.kill());
}

export function launchChromium() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
}

// A headless Chromium page of `size` at `address`, once `ready` (an expression) is true: `evaluate` runs a
// source text in it (a promise is awaited) and answers its value, `press` sends a key as the keyboard does
// (trusted, so a text field types it), `close` ends the browser, `pid` is its process id. It speaks the DevTools protocol over a pipe and
// enables nothing but the page's runtime: playwright's network events carry every request body of bytes along
// (Chromium uploads 8 MiB bodies twenty times slower under them), Blob bodies not.
export async function openChromium(address, { ready = "!!document.querySelector('.panel.left .row')", size = [1280, 720] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'qv-chromium-'));
  const args = ['--headless', '--no-sandbox', '--disable-gpu', `--window-size=${size.join(',')}`, '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank'];
  const browser = spawn('/usr/bin/chromium', args, {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'],
  });
  const waiting = new Map();
  let lastId = 0;
  let unread = '';
  browser.stdio[4].on('data', (chunk) => {
    unread += chunk;
    for (let end = unread.indexOf('\0'); end >= 0; end = unread.indexOf('\0')) {
      const message = JSON.parse(unread.slice(0, end));
      unread = unread.slice(end + 1);
      const answer = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) answer?.reject(new Error(message.error.message));
      else answer?.resolve(message.result);
    }
  });
  const send = (method, params, sessionId) =>
    new Promise((resolve, reject) => {
      waiting.set(++lastId, { resolve, reject });
      browser.stdio[3].write(JSON.stringify({ id: lastId, method, params, sessionId }) + '\0');
    });
  const close = async () => {
    // closed through the protocol, so that its helper processes are gone before its profile is removed
    const ended = new Promise((resolve) => browser.on('exit', resolve));
    await send('Browser.close').catch(() => browser.kill());
    await ended;
    removeHome(profile);
  };
  try {
    const { targetId } = await withinLimit(send('Target.createTarget', { url: address }), START_LIMIT_MS, 'Chromium\'s start');
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const evaluate = async (expression) => {
      const evaluated = send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId);
      const { result, exceptionDetails } = await withinLimit(evaluated, RUN_LIMIT_MS, 'a run in Chromium');
      if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      return result.value;
    };
    // `key` as the browser names it; `text` what it types, when it types; `modifiers` 1 Alt, 2 Ctrl, 8 Shift
    const press = async ({ key, code = key, keyCode = 0, text, modifiers = 0 }) => {
      const common = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
      await send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...common }, sessionId);
      await send('Input.dispatchKeyEvent', { type: 'keyUp', ...common }, sessionId);
    };
    // the page navigates while it starts: a check that meets the navigation is asked again
    for (const end = Date.now() + START_LIMIT_MS; !(await evaluate(ready).catch(() => false)); ) {
      if (Date.now() > end) throw new Error('the page did not start within a minute');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return { evaluate, press, close, pid: browser.pid };
  } catch (error) {
    await close();
    throw error;
  }
}

// Evaluates `scripts` one after another (source texts; a promise is awaited) in a headless Chromium page (see
// openChromium) and answers the value of the last; `before` and `after` are called with each script's index
// around it, `beforeClose` with the browser's process id after the last.
export async function evaluateInChromium(address, scripts, { before = () => {}, after = () => {}, beforeClose = () => {}, ...options } = {}) {
  const { evaluate, close, pid } = await openChromium(address, options);
  try {
    let value;
    for (const [index, script] of scripts.entries()) {
      before(index);
      value = await evaluate(script);
      after(index);
    }
    beforeClose(pid);
    return value;
  } finally {
    await close();
  }
}

// The module bench/<entry> as one classic script that can be added to the served page.
export async function harnessScript(entry) {
  const { build } = await import(requireWeb.resolve('vite'));
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    build: { write: false, lib: { entry: join(import.meta.dirname, entry), formats: ['iife'], name: 'qvBenchHarness' }, minify: false },
  });
  const output = (Array.isArray(result) ? result : [result])[0].output;
  return output.find((o) => o.type === 'chunk').code;
}

// Runs `call` (the source text of an expression that gives a promise) in the desktop window of `build` under
// its own Xvfb, with the harness of bench/page_bench_harness.ts added to the page and `home` as the home
// folder; answers what the promise gave, or throws what it threw. `onOutput`, when given, sees the host's
// standard output so far, and its process id, whenever more arrives.
export async function runInWindow(build, home, call, onOutput = () => {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const shown = new Promise((resolve) => xvfb.stdio[3].on('data', (chunk) => resolve(':' + chunk.toString().trim())));
    const display = await withinLimit(shown, START_LIMIT_MS, 'Xvfb\'s start');
    const state = mkdtempSync(join(home, '.window-'));
    const script = join(state, 'bench.js');
    const report = `window.qvBench.bridge().invoke('test_report', { result: JSON.stringify(r) })`;
    writeFileSync(script, `${await harnessScript('page_bench_harness.ts')}\n(${call}).then((r) => r, (e) => ({ error: String(e) })).then((r) => ${report}).then(() => window.qvBench.bridge().closeWindow());\n`);
    const host = spawn(join(build, 'tests', 'window_test_host'), [script], {
      // a fresh page state per window, so that no panel comes back where an earlier run left it
      env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: join(state, 'config'), XDG_DATA_HOME: join(state, 'data'), XDG_CACHE_HOME: join(state, 'cache') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    host.stdout.on('data', (chunk) => {
      out += chunk;
      onOutput(out, host.pid);
    });
    await withinLimit(new Promise((resolve) => host.on('exit', resolve)), RUN_LIMIT_MS, 'a run in the window', () => host.kill());
    // the last report is the call's result
    const reported = JSON.parse(/^REPORT (.*)$/m.exec(out.split('\n').filter((line) => line.startsWith('REPORT ')).at(-1) ?? '')?.[1] ?? '{"error":"no report"}');
    if (reported.error) throw new Error(reported.error);
    return reported;
  } finally {
    xvfb.kill();
  }
}

// The processes below `pid` whose name or command line matches `pattern`, with their status text.
function processesBelow(pid, pattern) {
  const parents = new Map();
  for (const task of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${task}/stat`, 'utf8');
      parents.set(Number(task), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const below = (task) => {
    for (let up = parents.get(task); up !== undefined && up > 1; up = parents.get(up)) if (up === pid) return true;
    return false;
  };
  const found = [];
  for (const task of parents.keys()) {
    if (!below(task)) continue;
    try {
      const status = readFileSync(`/proc/${task}/status`, 'utf8');
      const command = readFileSync(`/proc/${task}/cmdline`, 'utf8').replaceAll('\0', ' ');
      if (pattern.test(status.split('\n')[0]) || pattern.test(command)) found.push({ task, status });
    } catch {
      // the process ended meanwhile
    }
  }
  return found;
}

// The largest peak resident memory (VmHWM) in MiB among the processes below `pid` whose name or command line
// matches `pattern`; 0 when none does.
export function peakMemoryMib(pid, pattern) {
  return Math.max(0, ...processesBelow(pid, pattern).map(({ status }) => Number(/^VmHWM:\s+(\d+)/m.exec(status)?.[1] ?? 0) / 1024));
}

// Sets the peak resident memory of the same processes back to what they hold now, so that the next peak is
// that of what follows.
export function resetPeakMemory(pid, pattern) {
  for (const { task } of processesBelow(pid, pattern)) {
    try {
      writeFileSync(`/proc/${task}/clear_refs`, '5');
    } catch {
      // the process ended meanwhile
    }
  }
}

// After a window run too, whose helper processes may still be leaving files in its cache.
export function removeHome(home) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  } catch (error) {
    console.warn(`could not remove ${home}: ${error}`);
  }
}

export function seconds(ms) {
  return (ms / 1000).toFixed(2);
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// Processor time of a process so far, all its threads, in milliseconds; 0 once it has ended.
export function cpuMs(pid) {
  try {
    const fields = statFields(pid);
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
  } catch {
    return 0;
  }
}

// Processor time of the children this script has waited for (a peer run by execFileSync), in milliseconds.
export function waitedChildrenCpuMs() {
  const fields = statFields(process.pid);
  return ((Number(fields[13]) + Number(fields[14])) * 1000) / TICKS_PER_SECOND;
}

export function children(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
}

export function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

export function descendants(pid) {
  return children(pid).flatMap((child) => [child, ...descendants(child)]);
}

// What a process is: Chromium's by its type (the network service apart from other utilities), others by name.
function processLabel(pid) {
  const name = comm(pid);
  if (!name.startsWith('chrom')) return name;
  let line = '';
  try {
    // Chromium rewrites its helpers' command lines, blanks in place of the separators
    line = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return name;
  }
  const type = /--type=([\w-]+)/.exec(line)?.[1];
  if (!type) return 'chromium browser';
  if (type === 'utility' && line.includes('NetworkService')) return 'chromium network';
  return `chromium ${type}`;
}

// The processor time of every process this script started, directly or not (browser, window, server, Xvfb),
// by process id.
export function processTimes() {
  return new Map(descendants(process.pid).map((pid) => [pid, { label: processLabel(pid), ms: cpuMs(pid) }]));
}

// Processor time spent between two samples of processTimes, by kind of process (a process started meanwhile
// counts from nothing; one that ended meanwhile is lost), largest first.
export function timeSpent(before, after) {
  const byLabel = new Map();
  for (const [pid, { label, ms }] of after) byLabel.set(label, (byLabel.get(label) ?? 0) + ms - (before.get(pid)?.ms ?? 0));
  return [...byLabel].sort((a, b) => b[1] - a[1]);
}
