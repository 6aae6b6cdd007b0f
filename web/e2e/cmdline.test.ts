// The command line, search, properties, checksums and the hotlist against the loopback server on a
// temporary tree, typed and clicked as a user would; every effect is checked on disk or against the
// system's own tools.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appStarted, openApp, tempHome, type Server } from './support';

// A name that runs a command when a shell reads it unquoted.
const HOSTILE = '$(touch pwned) x.txt';
// Names whose letter case is not simple: a capital dotted I lower-cases to two characters; a long s and a
// capital sigma at the end do not lower-case to s and to the middle sigma.
const CASED = ['\u0130x', '\u017f', '\u039f\u0394\u039f\u03a3', 'plain.txt'];

// Texts with a capital sigma inside a word and at its end, and one with the middle sigma where a word ends.
const GREEK = [
  ['road.txt', '\u039f\u0394\u039f\u03a3\u03a4\u03a1\u03a9\u039c\u0391'],
  ['roads.txt', '\u039f\u0394\u039f\u0399'],
  ['way.txt', '\u03bf\u03b4\u03bf\u03c3'],
  ['word.txt', '\u039b\u039f\u0393\u039f\u03a3'],
];

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
const work = (...parts: string[]) => join(home, 'work', ...parts);

beforeAll(async () => {
  home = tempHome();
  mkdirSync(work('proj', 'src', 'deep'), { recursive: true });
  writeFileSync(work('proj', 'readme.md'), 'Read me first.\n');
  writeFileSync(work('proj', 'src', 'main.c'), 'int main(void) { return 0; } /* Unique Needle */\n');
  writeFileSync(work('proj', 'src', 'deep', 'notes.md'), 'x'.repeat(12_345));
  writeFileSync(work('proj', 'data.bin'), Buffer.from(Array.from({ length: 70_000 }, (_, i) => (i * 7) % 256)));
  writeFileSync(work(HOSTILE), 'hostile content\n');
  mkdirSync(join(home, 'cased'));
  for (const name of CASED) writeFileSync(join(home, 'cased', name), name);
  mkdirSync(join(home, 'greek'));
  for (const [name, text] of GREEK) writeFileSync(join(home, 'greek', name), text);
  execFileSync('zip', ['-qj', join(home, 'greek.zip'), ...GREEK.map(([name]) => join(home, 'greek', name))]);
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

function cursor(): Promise<string | null> {
  return page.textContent('.panel.left .row.cur .nm');
}

// Down from the first row, each key's move seen before the next: a busy page draws late.
async function cursorTo(name: string): Promise<void> {
  await page.waitForFunction((n) => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === n), name);
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.querySelector('.panel.left .row.cur') === document.querySelector('.panel.left .row'));
  for (let i = 0; i < 30; i++) {
    const shown = await cursor();
    if (shown === name) return;
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction((before) => document.querySelector('.panel.left .row.cur .nm')?.textContent !== before, shown);
  }
  throw new Error(`no row ${name}`);
}

// The last toast's text goes, so that a report with the same text is seen as new.
function clearToast(): Promise<void> {
  return page.evaluate(() => void document.querySelector('.toast')?.replaceChildren());
}

// Types a line into the command line, checks it arrived whole, and runs it with Enter.
async function run(line: string): Promise<void> {
  await page.keyboard.type(line);
  expect(await page.textContent('.cmdline .cmd-text')).toBe(line);
  await clearToast();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.cmdline .cmd-text')?.textContent === '');
}

function inFolder(path: string): Promise<unknown> {
  return page.waitForFunction((p) => document.querySelector('.panel.left .hdr .path')?.textContent === p, path);
}

async function poll(check: () => boolean): Promise<void> {
  await expect.poll(check).toBe(true);
}

// A job's report comes once the job has ended; until then keys go to its window.
function reported(text: string): Promise<unknown> {
  return page.waitForFunction((t) => document.querySelector('.toast')?.textContent === t, text);
}

// A line runs after Enter; the next one may count on the panel only once it shows the result.
function rowShown(name: string): Promise<unknown> {
  return page.waitForFunction((n) => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === n), name);
}

async function boxText(title: string): Promise<string> {
  await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title);
  return (await page.textContent('.overlay:last-child pre.props')) ?? '';
}

async function closeBox(): Promise<void> {
  await page.keyboard.press('Enter');
  await page.waitForSelector('.overlay', { state: 'detached' });
}

describe('the command line', () => {
  it('md, cd, touch, del, ren, copy and move do what they say on disk', async () => {
    await run('cd work');
    await inFolder(work());
    await run('md a/b/c');
    await page.waitForFunction(() => document.querySelector('.panel.left .row.cur .nm')?.textContent === 'a');
    expect(existsSync(work('a', 'b', 'c'))).toBe(true);
    await run('cd a');
    await inFolder(work('a'));
    await run('touch x.tmp');
    await run('touch y.tmp');
    await rowShown('x.tmp');
    await rowShown('y.tmp');
    expect(readFileSync(work('a', 'x.tmp')).length).toBe(0);

    await page.keyboard.type('del *.tmp');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent === 'Delete');
    expect(await page.$$eval('.overlay:last-child .msg p', (ps) => ps.map((p) => p.textContent))).toEqual([
      `Delete 2 items from C:${work('a')}?`,
      '  x.tmp',
      '  y.tmp',
    ]);
    await page.keyboard.press('Enter');
    await reported('Deleted: 2 items.');
    expect(existsSync(work('a', 'x.tmp')) || existsSync(work('a', 'y.tmp'))).toBe(false);

    await run('touch r.txt');
    await rowShown('r.txt');
    await run('ren r.txt s.txt');
    await rowShown('s.txt');
    expect(existsSync(work('a', 'r.txt'))).toBe(false);
    await run('copy s.txt b');
    await reported('Copy: 1 item.');
    expect(existsSync(work('a', 'b', 's.txt'))).toBe(true);
    // names keep their case: B/c would be a new name in a folder B that is not there
    await run('move s.txt B/c');
    await reported('The system cannot find the path specified.');
    await run('move s.txt b/c');
    await reported('Move: 1 item.');
    expect([existsSync(work('a', 'b', 'c', 's.txt')), existsSync(work('a', 's.txt'))]).toEqual([true, false]);
    expect(pageErrors).toEqual([]);
  });

  it('runs any other line in the panel folder; an inserted hostile name is only a name', async () => {
    await run('printf hi > out.txt');
    await poll(() => existsSync(work('a', 'out.txt')) && readFileSync(work('a', 'out.txt'), 'utf8') === 'hi');
    await reported('Started: printf hi > out.txt');
    // a program the shell does not find, and one that fails, say how they ended
    await run('nosuchprogram-xyz');
    await reported('nosuchprogram-xyz ended with status 127');
    await run('false');
    await reported('false ended with status 1');

    await run('cd..');
    await inFolder(work());
    await cursorTo(HOSTILE);
    await page.keyboard.type('cat');
    await page.keyboard.press('Space');
    await page.keyboard.press('Control+Enter');
    await page.keyboard.type('> copied.txt');
    expect(await page.textContent('.cmdline .cmd-text')).toBe(`cat '${HOSTILE}' > copied.txt`);
    await page.keyboard.press('Enter');
    await poll(() => existsSync(work('copied.txt')) && readFileSync(work('copied.txt'), 'utf8') === 'hostile content\n');
    expect(existsSync(work('pwned'))).toBe(false);
    expect(existsSync(join(home, 'pwned'))).toBe(false);
  });
});

describe('pasting', () => {
  // The text comes from the editor's own copy, as it would from any other program.
  it('Ctrl+V with text on the line pastes the first line of the copied text and no file; on an empty line it pastes the files', async () => {
    mkdirSync(work('paste', 'to'), { recursive: true });
    writeFileSync(work('paste', 'note.txt'), 'pasted words\nsecond line\n');
    await run(`cd ${work('paste')}`);
    await inFolder(work('paste'));
    await cursorTo('note.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-line');
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.ed-line', { state: 'detached' });
    await clearToast();
    await page.keyboard.press('Control+c');
    await reported('1 item copied to clipboard.');

    await run('cd to');
    await inFolder(work('paste', 'to'));
    await page.keyboard.type('echo ');
    await page.keyboard.press('Control+v');
    expect(await page.textContent('.cmdline .cmd-text')).toBe('echo pasted words');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.cmdline .cmd-text')?.textContent === '');
    await clearToast();
    await page.keyboard.press('Control+v');
    await reported('Copied: 1 item.');
    expect(readdirSync(work('paste', 'to'))).toEqual(['note.txt']);
    expect(pageErrors).toEqual([]);
  });
});

// The line as a Linux user types it: the shell's own ls, options that are options, names that hold any
// character but "/".
describe('the command line with Linux habits', () => {
  async function deleteAsked(): Promise<string[]> {
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent === 'Delete');
    return page.$$eval('.overlay:last-child .msg p', (ps) => ps.map((p) => p.textContent ?? ''));
  }

  it('ls with options or a redirection is the shell\'s ls; rm and view take -rf as options and ./-rf as the name', async () => {
    mkdirSync(work('opts', 'sub'), { recursive: true });
    writeFileSync(work('opts', 'sub', 'x.txt'), 'x');
    writeFileSync(work('opts', '-rf'), 'a file named like options');
    await run(`cd ${work('opts')}`);
    await inFolder(work('opts'));
    await run('ls -l > list.txt');
    await poll(() => existsSync(work('opts', 'list.txt')) && readFileSync(work('opts', 'list.txt'), 'utf8').includes(' sub\n'));
    await run('ls -la | grep -c rf > count.txt');
    await poll(() => existsSync(work('opts', 'count.txt')) && readFileSync(work('opts', 'count.txt'), 'utf8') === '1\n');

    await page.keyboard.type('rm -rf sub');
    await clearToast();
    await page.keyboard.press('Enter');
    expect(await deleteAsked()).toEqual([`Delete 1 item from C:${work('opts')}?`, '  sub']);
    await page.keyboard.press('Enter');
    await reported('Deleted: 1 item.');
    expect([existsSync(work('opts', 'sub')), existsSync(work('opts', '-rf'))]).toEqual([false, true]);

    await run('view -rf');
    await reported('The syntax of the command is incorrect. Usage: view <file>');
    await run('view ./-rf');
    await page.waitForFunction(() => document.querySelector('.v-title')?.textContent?.startsWith('-rf '));
    // the title comes before the text is read
    await expect.poll(() => page.textContent('.v-content')).toBe('a file named like options');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.v-title', { state: 'detached' });

    await page.keyboard.type('rm ./-rf');
    await clearToast();
    await page.keyboard.press('Enter');
    expect(await deleteAsked()).toEqual([`Delete 1 item from C:${work('opts')}?`, '  -rf']);
    await page.keyboard.press('Enter');
    await reported('Deleted: 1 item.');
    expect(existsSync(work('opts', '-rf'))).toBe(false);
    expect(pageErrors).toEqual([]);
  });

  it('a line with shell syntax goes whole to the shell even after a built-in word; md, mkdir and touch make each operand', async () => {
    mkdirSync(work('lists'));
    await run(`cd ${work('lists')}`);
    await inFolder(work('lists'));
    await run('touch a.txt; touch b.txt');
    await run('touch x.txt && ls > listing.txt');
    await poll(() => existsSync(work('lists', 'listing.txt')) && readFileSync(work('lists', 'listing.txt'), 'utf8').includes('x.txt\n'));
    await run('mkdir d1 d2');
    await run('md x1 x2');
    await run('touch one two');
    await rowShown('two');
    expect(readdirSync(work('lists')).sort()).toEqual(['a.txt', 'b.txt', 'd1', 'd2', 'listing.txt', 'one', 'two', 'x.txt', 'x1', 'x2']);
    expect(['d1', 'd2', 'x1', 'x2'].map((name) => statSync(work('lists', name)).isDirectory())).toEqual([true, true, true, true]);
    expect(pageErrors).toEqual([]);
  });

  it('cd into a name with a backslash as Ctrl+Enter quotes it, cp to a name with a colon, mkdir -p', async () => {
    mkdirSync(work('opts', 'back\\slash'), { recursive: true });
    writeFileSync(work('opts', 'b.txt'), 'bee');
    await run(`cd ${work('opts')}`);
    await inFolder(work('opts'));
    // the panel was in this folder already: the line's names are those it shows
    await rowShown('b.txt');
    await run('cp b.txt "b: v3.txt"');
    await reported('Copy: 1 item.');
    expect(readFileSync(work('opts', 'b: v3.txt'), 'utf8')).toBe('bee');
    await run('mkdir -p p1/p2');
    await rowShown('p1');
    expect([existsSync(work('opts', 'p1', 'p2')), existsSync(work('opts', '-p p1'))]).toEqual([true, false]);

    await cursorTo('back\\slash');
    await page.keyboard.type('cd');
    await page.keyboard.press('Space');
    await page.keyboard.press('Control+Enter');
    expect(await page.textContent('.cmdline .cmd-text')).toBe("cd 'back\\slash' ");
    await page.keyboard.press('Enter');
    await inFolder(work('opts', 'back\\slash'));
    await run(`cd ${work()}`);
    await inFolder(work());
    expect(pageErrors).toEqual([]);
  });

  // C: is the drive of "/": "c:x" would be the folder x at its root.
  it('a folder named like a drive and a path ("c:x") is the folder of that name, typed and as Ctrl+Enter writes it', async () => {
    mkdirSync(work('colon', 'c:x'), { recursive: true });
    writeFileSync(work('colon', 'b.txt'), 'bee');
    await run(`cd ${work('colon')}`);
    await inFolder(work('colon'));
    await rowShown('b.txt');
    await run('cp b.txt c:x');
    await reported('Copy: 1 item.');
    expect(readFileSync(work('colon', 'c:x', 'b.txt'), 'utf8')).toBe('bee');
    await run('cd c:x');
    await inFolder(work('colon', 'c:x'));
    await run('cd ..');
    await inFolder(work('colon'));

    await cursorTo('c:x');
    await page.keyboard.type('cd');
    await page.keyboard.press('Space');
    await page.keyboard.press('Control+Enter');
    expect(await page.textContent('.cmdline .cmd-text')).toBe('cd ./c:x ');
    await page.keyboard.press('Enter');
    await inFolder(work('colon', 'c:x'));
    await run(`cd ${work()}`);
    await inFolder(work());
    expect(pageErrors).toEqual([]);
  });
});

describe('the help box', () => {
  it('wraps its lines between words, never inside one', async () => {
    await page.setViewportSize({ width: 900, height: 800 });
    try {
      await run('help');
      await boxText('Command line');
      const seen = await page.evaluate(() => {
        const text = document.querySelector('.overlay:last-child pre.props')!.firstChild as Text;
        const range = document.createRange();
        const top = (i: number) => {
          range.setStart(text, i);
          range.setEnd(text, i + 1);
          return range.getBoundingClientRect().top;
        };
        // Where a drawn line starts other than after a line break: after a blank, or inside a word.
        let wraps = 0;
        const cuts: string[] = [];
        let previous = -1;
        for (let i = 0; i < text.data.length; i++) {
          if (/\s/.test(text.data[i])) continue;
          if (previous >= 0 && !text.data.slice(previous, i).includes('\n') && top(i) > top(previous) + 1) {
            wraps++;
            if (previous === i - 1) cuts.push(text.data.slice(Math.max(0, i - 8), i + 8));
          }
          previous = i;
        }
        return { wraps: wraps > 0, cuts };
      });
      expect(seen).toEqual({ wraps: true, cuts: [] });
      await closeBox();
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });
});

describe('search, properties and checksums', () => {
  async function search(pattern: string, text: string): Promise<string[]> {
    await page.keyboard.press('Alt+F7');
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent === 'Search (Alt+F7)');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(pattern);
    await page.keyboard.press('Tab');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    // the list of hits, or the box that says nothing was found (then no hits)
    await page.waitForSelector('.pick-row, .overlay:last-child .msg');
    return page.$$eval('.pick-row .pick-label', (els) => els.map((e) => e.textContent ?? ''));
  }

  it('Alt+F7 finds files by name and by content; Enter puts the cursor on the hit', async () => {
    await cursorTo('proj');
    const byName = await search('*.md', '');
    expect([...byName].sort()).toEqual([work('proj', 'readme.md'), work('proj', 'src', 'deep', 'notes.md')]);
    await page.keyboard.type('notes');
    await page.keyboard.press('Enter');
    await inFolder(work('proj', 'src', 'deep'));
    expect(await cursor()).toBe('notes.md');

    await run(`cd ${work()}`);
    await inFolder(work());
    const byText = await search('*', 'unique needle');
    expect(byText).toEqual([work('proj', 'src', 'main.c')]);
    await page.keyboard.press('Enter');
    await inFolder(work('proj', 'src'));
    expect(await cursor()).toBe('main.c');
    await run(`cd ${work()}`);
    await inFolder(work());
  });

  // Marking a group is matched by the page, a search on a desktop drive by the core.
  it('marking a group by a pattern takes the names a search finds with it', async () => {
    const pattern = 'i?x s *\u03c3';
    await run(`cd ${join(home, 'cased')}`);
    await inFolder(join(home, 'cased'));
    await page.keyboard.press('NumpadAdd');
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent === 'Select group');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(pattern);
    await page.keyboard.press('Enter');
    const marked = () => page.$$eval('.panel.left .row.sel .nm', (els) => els.map((e) => e.textContent));
    await expect.poll(marked).toEqual(['\u0130x']);
    expect(await search(pattern, '')).toEqual([join(home, 'cased', '\u0130x')]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    await run(`cd ${work()}`);
    await inFolder(work());
  });

  // On a desktop drive the core searches, inside a zip the page walks the entries itself.
  it('a text is found in any case as grep finds it, every sigma one letter, on a desktop drive and inside a zip', async () => {
    const needle = '\u03bf\u03b4\u03bf\u03c2';
    const greek = join(home, 'greek');
    const grep = execFileSync('grep', ['-rliF', '-e', needle, greek], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } });
    const expected = grep.trim().split('\n').map((path) => path.slice(greek.length)).sort();
    expect(expected).toEqual(['/road.txt', '/way.txt']);

    await run(`cd ${greek}`);
    await inFolder(greek);
    expect((await search('*', needle)).map((path) => path.slice(greek.length)).sort()).toEqual(expected);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });

    await run(`cd ${home}`);
    await inFolder(home);
    await cursorTo('greek.zip');
    await page.keyboard.press('Enter');
    await inFolder(join(home, 'greek.zip'));
    expect((await search('*', needle)).sort()).toEqual(expected);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    await run(`cd ${work()}`);
    await inFolder(work());
  });

  it('properties of a folder show the bytes of its files; checksums equal sha256sum and sha1sum', async () => {
    await cursorTo('proj');
    await page.keyboard.press('Alt+Enter');
    const props = await boxText('Properties');
    await closeBox();
    const files = execFileSync('find', [work('proj'), '-type', 'f'], { encoding: 'utf8' }).trim().split('\n');
    const du = execFileSync('du', ['-sb', '--apparent-size', ...files], { encoding: 'utf8' });
    const bytes = du.trim().split('\n').reduce((sum, line) => sum + Number(line.split('\t')[0]), 0);
    const shown = /\(([^)]*) bytes\)/.exec(props)?.[1].replace(/\D/g, '');
    expect(Number(shown)).toBe(bytes);
    expect(props).toContain('Contains:  4 files, 3 folders');

    await run('cd proj');
    await inFolder(work('proj'));
    await cursorTo('data.bin');
    await page.keyboard.press('Control+Shift+K');
    const sums = await boxText('Checksums');
    await closeBox();
    const sha256 = execFileSync('sha256sum', [work('proj', 'data.bin')], { encoding: 'utf8' }).split(' ')[0];
    const sha1 = execFileSync('sha1sum', [work('proj', 'data.bin')], { encoding: 'utf8' }).split(' ')[0];
    expect(sums).toBe(`data.bin\n\nSHA-256  ${sha256}\nSHA-1    ${sha1}`);
    expect(pageErrors).toEqual([]);
  });
});

describe('the hotlist', () => {
  it('Ctrl+D adds the folder; after a reload the hotlist goes back to it', async () => {
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent === 'Directory hotlist (Ctrl+D)');
    await page.keyboard.press('Insert');
    await page.keyboard.press('Insert');
    expect(await page.$$eval('.pick-row .pick-label', (els) => els.map((e) => e.textContent))).toEqual([`C:${work('proj')}`]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });

    await page.reload();
    await appStarted(page);
    await run(`cd ${home}`);
    await inFolder(home);
    await page.keyboard.press('Control+d');
    await page.waitForSelector('.pick-row');
    await page.keyboard.press('Enter');
    await inFolder(work('proj'));
    expect(pageErrors).toEqual([]);
  });
});
