// What the page benchmarks share: a temporary home, the loopback server on it, Debian's Chromium, and a
// harness module of bench/ bundled into one script for the page.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const root = resolve(import.meta.dirname, '..');
const requireWeb = createRequire(join(root, 'web', 'package.json'));
const { chromium } = requireWeb('playwright-core');
const buildDir = process.env.QV_BUILD_DIR ?? join(root, 'build');

export function tempHome() {
  return mkdtempSync(join(tmpdir(), 'qv-bench-'));
}

export function startServer(home, build = buildDir) {
  const child = spawn(join(build, 'tests', 'serve_test_host'), [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolveAddress, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(out);
      if (found) resolveAddress({ child, address: found[0] });
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

export function launchChromium() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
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

export function seconds(ms) {
  return (ms / 1000).toFixed(2);
}
