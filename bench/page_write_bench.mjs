// Writing from the page to a desktop drive: a 100 MiB file in the browser's private storage (OPFS)
// copied by the page's engine through quorvastile-serve onto a temporary home, beside
// `curl --data-binary` sending the same bytes to the same server in the same 8 MiB pieces.
// Run from the repository root after a build: node bench/page_write_bench.mjs [MiB]
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { harnessScript, launchChromium, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const PIECE = 8 * MIB;
const mib = Number(process.argv[2] ?? 100);
const size = mib * MIB;
const ROUNDS = 2;

// The same bytes on both sides: a pattern that a compressor could not shrink much.
function fillPiece(bytes, offset) {
  for (let i = 0; i < bytes.length; i++) bytes[i] = (Math.imul(offset + i, 2654435761) >>> 24) & 255;
  return bytes;
}

const home = tempHome();
const { child, address } = await startServer(home);
const browser = await launchChromium();
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForSelector('.panel.left .row');
  // The page's policy runs no inline script; the browser's own evaluation is not bound by it.
  await page.evaluate(await harnessScript('page_bench_harness.ts'));
  // The fill goes in as source text: the policy forbids the page to turn strings into code.
  await page.evaluate(`(async (size, PIECE, fillPiece) => {
    const root = await navigator.storage.getDirectory();
    const writable = await (await root.getFileHandle('big.bin', { create: true })).createWritable();
    for (let at = 0; at < size; at += PIECE) await writable.write(fillPiece(new Uint8Array(Math.min(PIECE, size - at)), at));
    await writable.close();
  })(${size}, ${PIECE}, ${fillPiece})`);

  const pageCopyMs = () =>
    page.evaluate(async (target) => {
      const { BrowserFs, NativeFs, copyItems, loadFsInfo } = window.qvBench;
      await loadFsInfo();
      const from = { vfs: new BrowserFs('sandbox', 'S:', await navigator.storage.getDirectory()), path: [] };
      const to = { vfs: new NativeFs('drv-C', 'C:', 'C'), path: target };
      const ctx = { cancelled: () => false, progress: () => {}, conflict: async () => 'overwrite' };
      const start = performance.now();
      const result = await copyItems(from, ['big.bin'], to, ctx);
      if (result.done !== 1) throw new Error(JSON.stringify(result));
      return performance.now() - start;
    }, home.split('/').filter(Boolean));

  // curl gets the page's session cookie and invoke key, then sends each piece as the page does.
  const { key, ipc } = await page.evaluate(() => window.__QUORVASTILE__);
  const cookie = (await context.cookies()).map((c) => `${c.name}=${c.value}`).join('; ');
  const pieceFiles = [];
  for (let at = 0, n = 0; at < size; at += PIECE, n++) {
    const file = join(home, `.piece${n}`);
    writeFileSync(file, fillPiece(new Uint8Array(Math.min(PIECE, size - at)), at));
    pieceFiles.push({ file, append: at > 0, last: at + PIECE >= size });
  }
  const curlTarget = [...home.split('/').filter(Boolean), 'curl.bin'];
  const curlMs = (round) => {
    const args = [];
    pieceFiles.forEach((piece, n) => {
      const header = { drive: 'C', path: curlTarget, tag: `bench${round}`, append: piece.append, last: piece.last, mtime: Date.now() };
      if (n > 0) args.push('--next');
      args.push('-s', '-o', '/dev/null', '-b', cookie, '-H', 'Content-Type: application/octet-stream', '-H', `x-qv-key: ${key}`);
      args.push('-H', `x-qv-call: ${n + 1}`, '-H', `x-tbrx: ${encodeURIComponent(JSON.stringify(header))}`);
      args.push('--data-binary', `@${piece.file}`, new URL(ipc + 'fs_write', address).href);
    });
    const start = process.hrtime.bigint();
    execFileSync('curl', args);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };

  const pageRuns = [];
  const curlRuns = [];
  for (let round = 0; round < ROUNDS; round++) {
    pageRuns.push(await pageCopyMs());
    curlRuns.push(curlMs(round));
  }
  const same = readFileSync(join(home, 'big.bin')).equals(readFileSync(join(home, 'curl.bin')));
  if (!same || statSync(join(home, 'big.bin')).size !== size) throw new Error('the two copies differ');
  const pageBest = Math.min(...pageRuns);
  const curlBest = Math.min(...curlRuns);
  const rate = (ms) => (mib / (ms / 1000)).toFixed(0);
  console.log(`${mib} MiB from OPFS to a desktop drive, best of ${ROUNDS} (runs: page ${pageRuns.map(seconds).join(', ')} s; curl ${curlRuns.map(seconds).join(', ')} s)`);
  console.log(`page engine (copyItems, fs_write pieces): ${seconds(pageBest)} s, ${rate(pageBest)} MiB/s`);
  console.log(`curl --data-binary, same pieces, same server: ${seconds(curlBest)} s, ${rate(curlBest)} MiB/s`);
  console.log(`page rate / curl rate: ${(curlBest / pageBest).toFixed(2)} (goal >= 0.5)`);
} finally {
  await browser.close();
  child.kill();
  rmSync(home, { recursive: true, force: true });
}
