// Starts the loopback server (with its test command) and Debian's Chromium for the end-to-end tests, and opens
// the page with a test harness in it.
import { spawn, type ChildProcess } from 'node:child_process';
import { randomFillSync } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { PATIENCE_MS } from '../vite/test_patience';
import { languageList } from '../src/ui/languages';

export interface Server {
  process: ChildProcess;
  address: string; // with the launch token
  origin: string;
}

// What the harness's batchChecks answers through either transport.
export const BATCH_RESULT = {
  requests: [':batch'],
  last: 'slow 400',
  early: ['channel 300 after 300 in order true', 'error Command test_missing not found', 'quick 0'],
  streamed: true,
};

export function tempHome(): string {
  return mkdtempSync(join(tmpdir(), 'qv-e2e-'));
}

// Random bytes, which no archive level packs quickly, in pieces of 8 MiB.
export function writeNoise(path: string, bytes: number): void {
  const chunk = Buffer.alloc(8 * 1024 * 1024);
  const fd = openSync(path, 'w');
  try {
    for (let written = 0; written < bytes; written += chunk.length) writeSync(fd, randomFillSync(chunk));
  } finally {
    closeSync(fd);
  }
}

// How the test host runs: its own options (such as "--idle-ms 300"), limits on its open descriptors as
// prlimit takes them ("200" for both, or "soft:hard"), the largest file it may write (bytes),
// additions to its environment (for example XDG_DATA_HOME, where the trash goes), and a command it runs
// under, which ends by running its arguments (for example a private mount namespace's).
export interface ServerOptions {
  args?: string[];
  descriptors?: string;
  fileSize?: number;
  env?: NodeJS.ProcessEnv;
  within?: string[];
}

export async function startServer(home: string, options: ServerOptions = {}): Promise<Server> {
  const buildDir = process.env.QV_BUILD_DIR ?? join(__dirname, '..', '..', 'build');
  const env: NodeJS.ProcessEnv = { ...process.env, HOME: home, USER: 'tester', ...options.env };
  delete env.USERNAME;
  const host = [join(buildDir, 'tests', 'serve_test_host'), ...(options.args ?? [])];
  const limits = [
    ...(options.descriptors ? [`--nofile=${options.descriptors}`] : []),
    ...(options.fileSize ? [`--fsize=${options.fileSize}`] : []),
  ];
  const command = [...(options.within ?? []), ...(limits.length > 0 ? ['prlimit', ...limits, '--', ...host] : host)];
  const child = spawn(command[0]!, command.slice(1), {
    env,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const found = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(out);
      if (found) resolve(found[0]);
    });
    child.on('exit', (code) => reject(new Error(`the server ended with ${code} before printing its address`)));
    setTimeout(() => reject(new Error('the server printed no address')), PATIENCE_MS);
  });
  return { process: child, address, origin: new URL(address).origin };
}

export async function launchChromium(): Promise<Browser> {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  // Every page and context the tests open waits as patiently as the tests themselves, and types at what is shown.
  const newPage = browser.newPage.bind(browser);
  const newContext = browser.newContext.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    page.setDefaultTimeout(PATIENCE_MS);
    return typingAtWhatIsShown(page);
  };
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(PATIENCE_MS);
    const contextPage = context.newPage.bind(context);
    context.newPage = async () => typingAtWhatIsShown(await contextPage());
    return context;
  };
  return browser;
}

// A user presses keys at what the screen shows, and the page's questions take no key pressed before the frame
// that paints them: while a dialog is open, each key waits for a frame, as a question found in the page may not
// have been painted yet.
function typingAtWhatIsShown(page: Page): Page {
  const painted = () =>
    page
      .evaluate(() => (document.querySelector('.overlay .dialog') ? new Promise<void>((resolve) => requestAnimationFrame(() => resolve())) : undefined))
      .catch(() => {});
  const keyboard = page.keyboard;
  for (const name of ['down', 'insertText', 'press', 'type'] as const) {
    const original = keyboard[name].bind(keyboard) as (...args: unknown[]) => Promise<void>;
    (keyboard as unknown as Record<string, unknown>)[name] = async (...args: unknown[]) => {
      await painted();
      return original(...args);
    };
  }
  return page;
}

// A harness module (harness.ts unless another file of this folder is named) as one classic script.
export async function harnessScript(entry = 'harness.ts'): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      lib: { entry: join(__dirname, entry), formats: ['iife'], name: 'qvHarnessBundle' },
      minify: false,
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs) {
    if ('output' in output) {
      const chunk = output.output.find((o) => o.type === 'chunk');
      if (chunk && chunk.type === 'chunk') return chunk.code;
    }
  }
  throw new Error('the harness did not build');
}

// The page's policy runs no inline script; the browser's own evaluation of the harness is not bound
// by it.
export async function addHarness(page: Page, script: string): Promise<void> {
  await page.evaluate(script);
}

// One server, one browser and one page at the server's address with a harness script added.
export interface Harness {
  server: Server;
  browser: Browser;
  context: BrowserContext;
  page: Page;
  pageErrors: string[];
  script: string; // the harness, for adding again after a reload
  close(): Promise<void>;
}

export interface HarnessOptions {
  home?: string;
  entry?: string; // harness module of this folder
  locale?: string;
  beforeHarness?: (page: Page) => Promise<void>; // runs after the page loaded, before the harness is added
}

export async function openHarness(options: HarnessOptions = {}): Promise<Harness> {
  const [server, browser, script] = await Promise.all([
    startServer(options.home ?? tempHome()),
    launchChromium(),
    harnessScript(options.entry),
  ]);
  const context = await browser.newContext(options.locale ? { locale: options.locale } : {});
  const page = await context.newPage();
  const pageErrors: string[] = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(server.address);
  if (options.beforeHarness) await options.beforeHarness(page);
  await addHarness(page, script);
  return {
    server,
    browser,
    context,
    page,
    pageErrors,
    script,
    close: async () => {
      await browser.close();
      server.process.kill();
    },
  };
}

// The page has started: a panel (the left one, or after a language switch the one that was active) turns
// active in the same step that lets keys reach the page, after both panels are listed. Rows drawn before it
// do not mean that keys typed now arrive.
export async function appStarted(page: Page): Promise<void> {
  await page.waitForSelector('.panel.active');
}

// Switches the language as a user does: the language picker (Ctrl+Shift+L), arrows to the language, Enter; the
// page stores the choice and reloads, and has started again when this returns.
export async function switchLanguage(page: Page, code: string): Promise<void> {
  const index = languageList.findIndex((l) => l.code === code);
  if (index < 0) throw new Error(`no language ${code}`);
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.overlay .pick-row.on');
  await page.keyboard.press('Control+Home');
  for (let i = 0; i < index; i++) await page.keyboard.press('ArrowDown');
  const loaded = page.waitForEvent('load');
  await page.keyboard.press('Enter');
  await loaded;
  await appStarted(page);
}

// The application through quorvastile-serve in a fresh Chromium, its panels drawn; errors the page
// throws are added to `pageErrors`.
export async function openApp(
  home: string,
  pageErrors: string[],
  options: ServerOptions = {},
  viewport = { width: 1280, height: 800 },
): Promise<{ server: Server; browser: Browser; page: Page }> {
  const [server, browser] = await Promise.all([startServer(home, options), launchChromium()]);
  const page = await browser.newPage({ viewport });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(server.address);
  await appStarted(page);
  return { server, browser, page };
}
