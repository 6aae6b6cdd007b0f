// The command line against bash: each line is typed on the real page in a folder of the page's home, and
// bash runs the same line in a twin folder of a twin home made alike; both trees must end alike, and the page
// must tell of a problem exactly when bash fails. Deleting questions are accepted, as a user who trusts the
// line would.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { openApp, tempHome, type Server } from './support';

// Paths below a home: a file with its text, or a folder (null).
type Tree = Record<string, string | null>;

const FIXTURE: Tree = {
  'w/a.txt': 'a',
  'w/A.TXT': 'A',
  'w/b.txt': 'b',
  'w/x': 'x',
  'w/y': 'y',
  'w/ace': 'ace',
  'w/sp ace': 'sp ace',
  'w/q.md': 'q',
  'w/.hidden': 'h',
  'w/keep': null,
  'w/keep/data.bin': 'data',
  'w/sub dir': null,
  'w/empty': null,
  'hx.txt': 'hx',
};

interface Row {
  // typed one after another; all but the last are "cd" lines
  lines: string[];
  extra?: Tree;
}

const row = (...lines: string[]): Row => ({ lines });

// The lines a user new to the program typed, where it did other than bash.
const REPORTED: Row[] = [
  row('rm A.txt'),
  row("rm 'x;y'"),
  row('rm "x;y"'),
  row('rm a.txt,b.txt'),
  row('rm *.txt'),
  row('mv *.TXT keep'),
  row('rm *'),
  row('rmdir *'),
  row('rm sp\\ ace'),
  row('touch a\\ b'),
  row('cd sub\\ dir', 'touch made'),
  row('touch a\\"b'),
  row("touch it\\'s; touch b2"),
  row("md O\\'Brien && touch c2"),
  row("touch x'a;b'"),
  row(`touch 'a b'"c d"`),
  row(`mkdir "q"'r'`),
  row('mkdir ~/"h y"'),
  row('touch k1 # note'),
  row('touch ~/x'),
  row('touch "sub dir/f.txt"'),
];

const MORE: Row[] = [
  row("mkdir O\\'Brien && touch c2"),
  row('rm ?.txt'),
  row('rm [ab].txt'),
  row('rm [!a]*'),
  row('rm [[:upper:]]*'),
  row('rm *.[tT][xX][tT]'),
  row('rm \\*.txt'),
  row('rm "*.txt"'),
  row("touch '*.txt' *.none"),
  row('rm sp*'),
  row('rm *ace'),
  row('rm "sp ace" ace'),
  row('rm .hidden'),
  row('rm .*'),
  row('rm ./*'),
  { lines: ['rm *'], extra: { 'w/-dash': 'd' } },
  row('touch -- -x'),
  row('rm keep'),
  row('rm -r keep'),
  row('rm "sub dir"'),
  row('rmdir keep'),
  row('rmdir "sub dir" empty'),
  row('rmdir -- empty'),
  row('rmdir a.txt'),
  row('rm a.txt nosuch'),
  row('rm -f nosuch a.txt'),
  row('rm -f nosuch'),
  row('rm keep/data.bin'),
  row('rm */data.bin'),
  row('rm k*/*.bin'),
  row('mv a.txt "sub dir"'),
  row('mv a.txt "sub dir/renamed.txt"'),
  row('mv *.txt keep'),
  row('mv b.txt B.txt'),
  row('mv "sub dir" moved'),
  row('mv keep/data.bin ..'),
  row('mv a.txt ~'),
  row('cp a.txt A.txt'),
  row('cp b.txt keep/'),
  row('cp keep/data.bin .'),
  row('cp -r keep k2'),
  row('touch ~/"odd name"'),
  row('rm ~/hx.txt'),
  row('mv ~/hx.txt .'),
  row('cp ~/hx.txt "sub dir"'),
  row('touch "~" \\~x'),
  row('cd ~', 'touch h1'),
  row("cd 'sub dir'/", 'touch in.txt'),
  row("touch 'a$b' \"c\\$d\" e\\;f"),
  row('touch a\\#b #c'),
  row('touch a#b \\#x "#y"'),
  row('touch "a\\\\b" \'back\\slash\' c\\\\d'),
  row('touch "sub dir"/f2'),
  row('touch "new dir/x"'),
  row("mkdir 'x y' z"),
  row('mkdir -p "p q/r"'),
];

let home: string;
let twinHome: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  twinHome = tempHome();
  plant(home, FIXTURE);
  ({ server, browser, page } = await openApp(home, pageErrors));
  await inWorkFolder();
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// The home's own entries, leaving the program's settings and caches (".config" and the like) aside.
function ownEntries(root: string): string[] {
  return readdirSync(root).filter((name) => !name.startsWith('.'));
}

// The work folder itself stays, as the panel listed it; all else is made anew.
function plant(root: string, tree: Tree): void {
  const work = join(root, 'w');
  mkdirSync(work, { recursive: true });
  for (const name of ownEntries(root)) if (name !== 'w') rmSync(join(root, name), { recursive: true, force: true });
  for (const name of readdirSync(work)) rmSync(join(work, name), { recursive: true, force: true });
  for (const [path, text] of Object.entries(tree)) {
    if (text === null) mkdirSync(join(root, path), { recursive: true });
    else {
      mkdirSync(join(root, path, '..'), { recursive: true });
      writeFileSync(join(root, path), text);
    }
  }
}

function treeOf(root: string): Tree {
  const tree: Tree = {};
  const walk = (rel: string, names: string[]) => {
    for (const name of names) {
      const path = rel ? `${rel}/${name}` : name;
      if (statSync(join(root, path)).isDirectory()) {
        tree[path] = null;
        walk(path, readdirSync(join(root, path)));
      } else {
        tree[path] = readFileSync(join(root, path), 'utf8');
      }
    }
  };
  walk('', ownEntries(root));
  return Object.fromEntries(Object.entries(tree).sort(([a], [b]) => (a < b ? -1 : 1)));
}

// Runs the lines as one bash script in the twin folder; answers its exit status.
function bash(lines: string[]): number {
  const done = spawnSync('bash', ['--norc', '--noprofile', '-c', lines.join('\n')], {
    cwd: join(twinHome, 'w'),
    env: { PATH: process.env.PATH, HOME: twinHome, LC_ALL: 'C.UTF-8' },
    encoding: 'utf8',
  });
  return done.status ?? -1;
}

const panelPath = () => page.textContent('.panel.left .hdr .path');

interface Shown {
  // the error toast and the titles and lines of the problem boxes the page showed
  problems: string[];
}

// What the page shows now: the open box's title, and the toast's text and kind.
function pageState(): Promise<{ box: string | null; boxLines: string[]; toast: string; error: boolean }> {
  return page.evaluate(() => {
    const toast = document.querySelector('.toast');
    return {
      box: document.querySelector('.overlay:last-child .dlg-title')?.textContent ?? null,
      boxLines: Array.from(document.querySelectorAll('.overlay:last-child .msg p'), (p) => p.textContent ?? ''),
      toast: toast?.textContent ?? '',
      error: toast?.classList.contains('error') === true,
    };
  });
}

// Types one line, runs it with Enter, accepts its question and closes its report, until it has ended: a toast
// that is not only the start of a program, a folder change for "cd", or, where bash did not fail, the tree
// bash left.
async function typeLine(line: string, last: boolean, bashFailed: boolean, shown: Shown): Promise<void> {
  const folder = await panelPath();
  await page.evaluate(() => void document.querySelector('.toast')?.replaceChildren());
  await page.keyboard.type(line);
  expect(await page.textContent('.cmdline .cmd-text')).toBe(line);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.cmdline .cmd-text')?.textContent === '');
  const expected = treeOf(twinHome);
  const until = Date.now() + PATIENCE_MS;
  for (;;) {
    const state = await pageState();
    if (state.box === 'Delete') {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent !== 'Delete');
    } else if (state.box !== null && state.boxLines.length > 0) {
      shown.problems.push(state.box, ...state.boxLines);
      await page.keyboard.press('Enter');
      await page.waitForSelector('.overlay', { state: 'detached' });
      return;
    } else if (state.box === null && state.toast !== '' && !state.toast.startsWith('Started: ')) {
      if (state.error) shown.problems.push(state.toast);
      return;
    } else if (state.box === null && (last ? !bashFailed && JSON.stringify(treeOf(home)) === JSON.stringify(expected) : (await panelPath()) !== folder)) {
      return;
    }
    // the comparison after it tells what differs
    if (Date.now() > until) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The panel shows the work folder as planted, as a user would see it before typing (Ctrl+R lists it again).
async function panelShowsWork(): Promise<void> {
  const planted = ownEntries(join(home, 'w')).sort();
  await page.keyboard.press('Control+r');
  await page.waitForFunction(
    (want) => JSON.stringify([...document.querySelectorAll('.panel.left .row .nm')].map((e) => e.textContent ?? '').filter((n) => n !== '..' && !n.startsWith('.')).sort()) === want,
    JSON.stringify(planted),
  );
}

async function inWorkFolder(): Promise<void> {
  const work = join(home, 'w');
  if ((await panelPath()) === work) return;
  await page.keyboard.type(`cd ${work}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((w) => document.querySelector('.panel.left .hdr .path')?.textContent === w, work);
}

describe.each([
  ['as reported', REPORTED],
  ['beyond them', MORE],
])('lines %s leave the tree bash leaves', (_, rows) => {
  it.each(rows.map((r) => [r.lines.join(' ⏎ '), r] as const))('%s', async (_, { lines, extra }) => {
    plant(home, { ...FIXTURE, ...extra });
    plant(twinHome, { ...FIXTURE, ...extra });
    await panelShowsWork();
    const status = bash(lines);
    const shown: Shown = { problems: [] };
    for (const [i, line] of lines.entries()) await typeLine(line, i === lines.length - 1, status !== 0, shown);
    await expect.poll(() => treeOf(home)).toEqual(treeOf(twinHome));
    expect({ failed: shown.problems.length > 0 }).toEqual({ failed: status !== 0 });
    expect(pageErrors).toEqual([]);
    await inWorkFolder();
  });
});
