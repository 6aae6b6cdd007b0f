// The multi-rename preview's planning in headless Chromium: 20,000 names through a mask with a counter
// and a regular-expression replace, with the row checks (duplicates, taken names). The preview plans
// again on every keystroke, so this is the time one keystroke costs before drawing; the goal is under
// 50 ms. The peer is perl applying the same substitution and counter to the same names, run side by side.
// Run from the repository root: node bench/rename_plan_bench.mjs [names]
import { execFileSync } from 'node:child_process';
import { harnessScript, launchChromium } from './page_bench_support.mjs';

const count = Number(process.argv[2] ?? 20_000);
const ROUNDS = 21;
// the preview plans on every keystroke: the first plans, before the engine has compiled the code, are not counted
const WARMUP = 5;
const GOAL_MS = 50;

const names = Array.from({ length: count }, (_, i) => `IMG_${20240000 + i}_holiday-${i % 97}.jpeg`);
const settings = { mask: 'pic_[C:5]_[N]', extMask: '[E]', search: '^pic_(\\d+)_IMG_(\\d+)_(.*)$', replace: '$3-$2-$1', regex: true, caseMode: 'lower' };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function peerMs() {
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

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><title>plan</title>');
  await page.addScriptTag({ content: await harnessScript('rename_plan_harness.ts') });
  const result = await page.evaluate(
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
  const peer = peerMs();
  console.log(`planning ${count} names (mask ${settings.mask}, regex replace, lower case, duplicate checks) in headless Chromium`);
  console.log(`  sample new name: ${result.sample}; rows with errors: ${result.errors}`);
  console.log(`  quorvastile planRenames: median ${result.median.toFixed(1)} ms, best ${result.best.toFixed(1)} ms (goal < ${GOAL_MS} ms: ${result.median < GOAL_MS ? 'met' : 'MISSED'})`);
  console.log(`  perl, same substitution and counter (process included): median ${peer.toFixed(1)} ms`);
  console.log(`  ratio quorvastile / perl: ${(result.median / peer).toFixed(2)}`);
} finally {
  await browser.close();
}
