// The panels on a folder of 100,000 files, in headless Chromium against the loopback server and in the
// desktop window under Xvfb: time from the Enter that opens the folder to its first painted rows, the
// script time of a cursor key there and in a folder of 10 files, and (Chromium) the frame time while
// scrolling. The peer is `ls -l` listing the same folder (names, sizes, times), run side by side.
// Run from the repository root after a build: node bench/page_panels_bench.mjs [files]
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, root, startServer, tempHome } from './page_bench_support.mjs';

const files = Number(process.argv[2] ?? 100_000);
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');
const KEY_PRESSES = 200;
const ENTRIES = 3;

const home = tempHome();
const folder = join(home, 'many');
mkdirSync(folder);
for (let i = 0; i < files; i++) writeFileSync(join(folder, `file-${i}.dat`), '');
mkdirSync(join(home, 'few'));
for (let i = 0; i < 10; i++) writeFileSync(join(home, 'few', `file-${i}.dat`), '');

// Runs in the page once the application is up, on the home folder ("..", "few", "many"): cursor keys in
// "few", then the Enter into "many" until its rows are painted (three times, back out in between), then
// cursor keys there.
async function measureInPage(keyPresses, entries) {
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  const until = async (test) => {
    while (!test()) await frame();
  };
  const press = (key) => document.dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true }));
  const path = () => document.querySelector('.panel.left .hdr .path')?.textContent ?? '';
  const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
  // Script time of each key: the handler runs while the event is dispatched.
  const keyTimes = async () => {
    const times = [];
    for (let i = 0; i < keyPresses; i++) {
      const start = performance.now();
      press('ArrowDown');
      times.push(performance.now() - start);
      if (i % 10 === 9) await frame();
    }
    return { median: median(times), mean: times.reduce((sum, t) => sum + t, 0) / times.length, max: Math.max(...times) };
  };
  await until(() => document.querySelectorAll('.panel .row.cur').length === 2);
  await new Promise((done) => setTimeout(done, 200));
  press('Enter');
  await until(() => path().endsWith('/few') && document.querySelectorAll('.panel.left .row').length === 11);
  const fewKeys = await keyTimes();
  const enterMs = [];
  for (let i = 0; i < entries; i++) {
    press('Backspace');
    await until(() => !path().endsWith('/few') && !path().endsWith('/many'));
    await until(() => ['few', 'many'].includes(document.querySelector('.panel.left .row.cur .nm')?.textContent));
    if (document.querySelector('.panel.left .row.cur .nm').textContent === 'few') press('ArrowDown');
    const start = performance.now();
    press('Enter');
    await until(() => path().endsWith('/many') && document.querySelectorAll('.panel.left .row').length > 1);
    await frame();
    enterMs.push(performance.now() - start);
  }
  const manyKeys = await keyTimes();
  return { enterMs, fewKeys, manyKeys };
}

function peerListingMs() {
  const start = process.hrtime.bigint();
  execFileSync('ls', ['-l', '--time-style=+%s', folder], { maxBuffer: 1 << 28, env: { ...process.env, LC_ALL: 'C' } });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function waitForOutput(child, pattern) {
  return new Promise((resolveMatch, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = pattern.exec(out);
      if (found) resolveMatch(found);
    });
    child.on('exit', (code) => reject(new Error(`${child.spawnfile} ended with ${code}`)));
  });
}

async function inChromium() {
  const { child: server, address } = await startServer(home);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(address);
    // The function travels as its text: the page has no other copy of it.
    const measured = await page.evaluate(`(${measureInPage.toString()})(${KEY_PRESSES}, ${ENTRIES})`);
    const frames = await page.evaluate(
      () =>
        new Promise((done) => {
          const list = document.querySelector('.panel.left .list');
          const times = [];
          let last = performance.now();
          const step = () => {
            const now = performance.now();
            times.push(now - last);
            last = now;
            list.scrollTop += 240;
            if (times.length < 300) requestAnimationFrame(step);
            else done(times.slice(1));
          };
          requestAnimationFrame(step);
        }),
    );
    return { ...measured, frames };
  } finally {
    await browser.close();
    server.kill();
  }
}

async function inTheWindow() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((done) => xvfb.stdio[3].on('data', (chunk) => done(':' + chunk.toString().trim())));
  const script = join(home, '.measure.js');
  const report = `(result) => { const s = window.__QUORVASTILE__; const post = (name, body) => fetch(s.ipc + name, { method: 'POST', headers: { 'Content-Type': 'application/json', 'x-qv-key': s.key, 'x-qv-call': String(1e6 + Math.floor(Math.random() * 1e6)) }, body: JSON.stringify(body) }); return post('test_report', { result: JSON.stringify(result) }).then(() => post('shell:window.close', {})); }`;
  writeFileSync(script, `(${measureInPage.toString()})(${KEY_PRESSES}, ${ENTRIES}).then(${report});\n`);
  const state = join(home, '.state');
  const host = spawn(join(buildDir, 'tests', 'window_test_host'), [script], {
    env: { ...process.env, HOME: home, DISPLAY: display, XDG_CONFIG_HOME: state, XDG_DATA_HOME: state, XDG_CACHE_HOME: state },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    const [, result] = await waitForOutput(host, /^REPORT (.*)$/m);
    return JSON.parse(result);
  } finally {
    host.kill();
    xvfb.kill();
  }
}

// WebKit gives performance.now() in whole milliseconds: the mean of many keys says more than a median.
const keyLine = (where, m) =>
  `${where}: cursor key script time, mean ${m.manyKeys.mean.toFixed(2)} ms (median ${m.manyKeys.median.toFixed(2)}, max ${m.manyKeys.max.toFixed(1)}) in ${files} files, ` +
  `${m.fewKeys.mean.toFixed(2)} ms (median ${m.fewKeys.median.toFixed(2)}) in 10 files; ratio of the means ${(m.manyKeys.mean / Math.max(m.fewKeys.mean, 0.01)).toFixed(2)} (goal under 2 ms, within 2x)`;
const middle = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const enterLine = (where, m, peer, goal) =>
  `${where}: Enter to painted rows ${m.enterMs.map((t) => t.toFixed(0)).join(', ')} ms (first, then again); ` +
  `ratio page/ls first ${(m.enterMs[0] / peer).toFixed(2)}, median ${(middle(m.enterMs) / peer).toFixed(2)} (goal ${goal})`;

try {
  const peerBefore = peerListingMs();
  const browser = await inChromium();
  const peerBetween = peerListingMs();
  const desktop = await inTheWindow();
  const peerAfter = peerListingMs();
  const peerChromium = (peerBefore + peerBetween) / 2;
  const peerWindow = (peerBetween + peerAfter) / 2;
  const sorted = [...browser.frames].sort((a, b) => a - b);
  const mean = sorted.reduce((s, t) => s + t, 0) / sorted.length;
  console.log(`folder of ${files} files; peer ls -l of the same folder: ${peerBefore.toFixed(0)}, ${peerBetween.toFixed(0)}, ${peerAfter.toFixed(0)} ms`);
  console.log(enterLine('Chromium', browser, peerChromium, '1.0'));
  console.log(enterLine('window  ', desktop, peerWindow, '1.5'));
  console.log(keyLine('Chromium', browser));
  console.log(keyLine('window  ', desktop));
  console.log(`Chromium scroll frame time: mean ${mean.toFixed(1)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(1)} ms (goal 16.7 ms)`);
} finally {
  rmSync(home, { recursive: true, force: true });
}
