// The multi-rename tool in headless Chromium. Planning: 20,000 names through a mask with a counter and a
// regular-expression replace, with the row checks (duplicates, taken names); the preview plans again on
// every keystroke. Typing: the dialog open over 3,500 marked files, a mask typed key by key into it, each
// key timed from the key event to the frame that paints the new preview; the goal for both is 50 ms. The
// peer is perl applying the same substitution and counter to the same names, run side by side; the typing
// figure also stands beside the same keys typed into a bare text field of the same page.
// Run from the repository root: node bench/rename_plan_bench.mjs [names] [files typed over]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { harnessScript, launchChromium, root } from './page_bench_support.mjs';

const count = Number(process.argv[2] ?? 20_000);
const typedOver = Number(process.argv[3] ?? 3_500);
const ROUNDS = 21;
// the preview plans on every keystroke: the first plans, before the engine has compiled the code, are not counted
const WARMUP = 5;
const GOAL_MS = 50;
const TYPED = 'pic_[C:4]_[N]';
const TYPING_ROUNDS = 3;

const namesOf = (n) => Array.from({ length: n }, (_, i) => `IMG_${20240000 + i}_holiday-${i % 97}.jpeg`);
const names = namesOf(count);
const settings = { mask: 'pic_[C:5]_[N]', extMask: '[E]', search: '^pic_(\\d+)_IMG_(\\d+)_(.*)$', replace: '$3-$2-$1', regex: true, caseMode: 'lower' };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function peerMs(names) {
  const script = 'BEGIN{$i=1} chomp; s/\\.jpeg$//; $_=sprintf("pic_%05d_%s",$i++,$_); s/^pic_(\\d+)_IMG_(\\d+)_(.*)$/$3-$2-$1/i; $_=lc($_).".jpeg\\n"; $seen{$_}++';
  const input = names.join('\n') + '\n';
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    const start = process.hrtime.bigint();
    execFileSync('perl', ['-ne', script], { input, maxBuffer: 1 << 26 });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

async function planning(page) {
  return page.evaluate(
    ({ names, settings, rounds, warmup }) => {
      const { planRenames } = window.qvBenchHarness;
      const full = { mask: '[N]', extMask: '[E]', search: '', replace: '', caseSensitive: false, once: false, inExt: false, regex: false, caseMode: 'unchanged', start: 1, step: 1, digits: 1, ...settings };
      const entries = names.map((name, i) => ({ name, isDir: false, size: 1000 + i, mtime: 1_700_000_000_000 + i * 1000 }));
      const times = [];
      let rows = [];
      for (let r = 0; r < warmup + rounds; r++) {
        const start = performance.now();
        rows = planRenames(entries, full, names, 'photos');
        if (r >= warmup) times.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      return { median: times[Math.floor(times.length / 2)], best: times[0], sample: rows[1].to, errors: rows.filter((row) => row.error).length };
    },
    { names, settings, rounds: ROUNDS, warmup: WARMUP },
  );
}

// Each key from its event to the end of the frame drawn after it: the frame's callbacks run after the key's
// handlers, the message after the frame has been painted. One key at a time, after the previous one painted.
async function typingTimes(page, field, rounds) {
  await page.evaluate(() => {
    window.qvKeyTimes = [];
    document.addEventListener(
      'keydown',
      (event) =>
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.qvKeyTimes.push(performance.now() - event.timeStamp);
          channel.port2.postMessage(null);
        }),
      true,
    );
  });
  await page.focus(field);
  let keys = 0;
  for (let r = 0; r < rounds; r++) {
    await page.evaluate((sel) => document.querySelector(sel).select(), field);
    for (const key of TYPED) {
      await page.keyboard.press(key);
      keys++;
      await page.waitForFunction((n) => window.qvKeyTimes.length >= n, keys, { polling: 'raf' });
    }
  }
  // the first round warms the engine up
  return (await page.evaluate(() => window.qvKeyTimes)).slice(TYPED.length);
}

function spread(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return { median: median(sorted), p90: sorted[Math.floor(sorted.length * 0.9)], max: sorted.at(-1) };
}

async function typing(browser) {
  const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
  await page.setContent('<!doctype html><title>typing</title><input id="bare" class="input" type="text">');
  await page.addStyleTag({ content: readFileSync(join(root, 'web', 'src', 'style.css'), 'utf8') });
  await page.addScriptTag({ content: await harnessScript('rename_plan_harness.ts') });
  const bare = spread(await typingTimes(page, '#bare', TYPING_ROUNDS));
  await page.evaluate((files) => {
    const entries = files.map((name, i) => ({ name, isDir: false, size: 1000 + i, mtime: 1_700_000_000_000 + i * 1000 }));
    void window.qvBenchHarness.openRenameDialog(entries, 'photos');
  }, namesOf(typedOver));
  await page.waitForSelector('.mr-dlg');
  const field = '.mr-dlg .mr-group input[type=text]';
  const dialog = spread(await typingTimes(page, field, TYPING_ROUNDS));
  const shown = await page.evaluate(() => [document.querySelector('.mr-dlg .mr-status')?.textContent, document.querySelector('.mr-dlg .mr-new')?.textContent]);
  await page.close();
  return { bare, dialog, shown };
}

const figures = (m) => `median ${m.median.toFixed(1)} ms, p90 ${m.p90.toFixed(1)} ms, max ${m.max.toFixed(1)} ms`;

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><title>plan</title>');
  await page.addScriptTag({ content: await harnessScript('rename_plan_harness.ts') });
  const result = await planning(page);
  await page.close();
  const typed = await typing(browser);
  const peer = peerMs(names);
  const typedPeer = peerMs(namesOf(typedOver));
  console.log(`planning ${count} names (mask ${settings.mask}, regex replace, lower case, duplicate checks) in headless Chromium`);
  console.log(`  sample new name: ${result.sample}; rows with errors: ${result.errors}`);
  console.log(`  quorvastile planRenames: median ${result.median.toFixed(1)} ms, best ${result.best.toFixed(1)} ms (goal < ${GOAL_MS} ms: ${result.median < GOAL_MS ? 'met' : 'MISSED'})`);
  console.log(`  perl, same substitution and counter (process included): median ${peer.toFixed(1)} ms`);
  console.log(`  ratio quorvastile / perl: ${(result.median / peer).toFixed(2)}`);
  console.log(`typing "${TYPED}" into the name mask over ${typedOver} marked files, key event to painted preview, ${TYPED.length * (TYPING_ROUNDS - 1)} keys`);
  console.log(`  last status: ${typed.shown[0]}; first new name: ${typed.shown[1]}`);
  console.log(`  quorvastile dialog: ${figures(typed.dialog)} (goal < ${GOAL_MS} ms: ${typed.dialog.median < GOAL_MS ? 'met' : 'MISSED'})`);
  console.log(`  the same keys in a bare text field of the page: ${figures(typed.bare)}`);
  console.log(`  perl planning the same ${typedOver} names (process included): median ${typedPeer.toFixed(1)} ms`);
  console.log(`  ratio dialog keystroke / perl: ${(typed.dialog.median / typedPeer).toFixed(2)}; dialog / bare field: ${(typed.dialog.median / typed.bare.median).toFixed(2)}`);
} finally {
  await browser.close();
}
