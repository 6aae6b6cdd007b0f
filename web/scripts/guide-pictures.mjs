// The user guide's pictures: for each language, 14 screenshots of the built program, taken in headless
// Chromium by key presses and clicks, and written as WebP into web/public/guide/img/<language>/.
//   npm run guide:pictures [-- [--out DIR] [language ...] [picture ...]]
// (all ten languages when none is named, all pictures when none is named, e.g. "guide" after a build)
// Needs the built programs (bash scripts/build.sh) and unshare and mount (util-linux). The script runs on a
// machine as a reader has it (reader_desktop.mjs). Every picture gets a fresh sample home folder, its own
// quorvastile-serve on it and a fresh browser context whose storage already holds the language and skin.
// The guide picture shows the pictures that the build carries: after new pictures, build and run again.

import { mkdirSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { insideReaderDesktop, readerHome, runInReaderDesktop, setUpReaderDesktop } from './reader_desktop.mjs';
import { repo, startServer } from './serve.mjs';

const LANGUAGES = ['en', 'zh', 'hi', 'es', 'fr', 'ar', 'bn', 'pt', 'ru', 'id'];
const VIEWPORT = { width: 1360, height: 860 };
// The page's settings store: JSON values in local storage under this prefix.
const SETTINGS_PREFIX = 'tolbrenix.';
const DEFAULT_SKIN = 'talvern';
// The skin highlighted in the skin list's picture, which the page shows at once.
const SKIN_SHOWN = 'Dracula';
// WebP quality: the first that brings a picture under the size limit wins.
const QUALITIES = [0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2];
const MAX_BYTES = 52 * 1024;

const home = readerHome;

function parseArgs(argv) {
  let out = join(repo, 'web', 'public', 'guide', 'img');
  const codes = [];
  const names = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out') out = resolve(argv[++i] ?? '');
    else if (LANGUAGES.includes(argv[i])) codes.push(argv[i]);
    else if (Object.hasOwn(pictures, argv[i])) names.push(argv[i]);
    else throw new Error(`unknown argument "${argv[i]}"; languages are ${LANGUAGES.join(' ')}, pictures ${Object.keys(pictures).join(' ')}`);
  }
  return { out, codes: codes.length > 0 ? codes : LANGUAGES, names: (names.length > 0 ? names : Object.keys(pictures)).sort() };
}

// --- the sample home folder -------------------------------------------------------------------------

const NOTES = `Quorvastile - notes for the trip

Before leaving
- copy the holiday photos to Backup (F5)
- pack the Documents folder into a .dvx archive (Alt+F5)
- check the budget and send the report

Packing list
  passport, tickets, charger, camera, rain jacket

Budget
  train       148.00
  hotel       512.50
  museum       36.00
  food        240.00
  ----------------------
  total       936.50

Ideas
The old town at sunrise, the harbour in the evening.
Rent bikes on the second day; the coast road is flat.
Send postcards to everyone at the office.
`;

// Text that does not compress to nothing, so packing it shows its work.
function csvText(rows) {
  const lines = ['date,item,amount'];
  for (let i = 0; i < rows; i++) lines.push(`2026-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')},item ${i * 7919 % 1000},${(i * 37 % 900) + 0.5}`);
  return lines.join('\n') + '\n';
}

function sized(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i += 64) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
}

const BASE_TIME = Date.UTC(2026, 10, 20, 9, 30) / 1000;
// Files in Videos: the background copy needs so many that it still runs when its picture is taken.
const CLIPS = 400;
const CLIPS_TO_COPY = 20_000;

function makeHome(clips) {
  rmSync(home, { recursive: true, force: true });
  let stamp = 0;
  const put = (path, data) => {
    const full = join(home, path);
    mkdirSync(dirname(full), { recursive: true });
    writeFileSync(full, data);
    const time = BASE_TIME - (stamp++ * 7_380);
    utimesSync(full, time, time);
  };
  for (let i = 1; i <= 12; i++) put(`Pictures/IMG_${String(2400 + i * 3)}.jpg`, sized(180_000 + i * 23_417, i));
  put('Documents/letter.txt', 'Dear Sam,\nthank you for the photos.\n');
  put('Documents/plan.md', '# Plan\n\n- pack\n- travel\n');
  put('Documents/report.pdf', sized(318_204, 3));
  put('Documents/budget.csv', csvText(400));
  put('Music/evening.wav', sized(2_116_844, 4));
  put('Music/harbour.wav', sized(3_402_112, 5));
  put('Projects/site/index.html', '<!doctype html>\n<title>Site</title>\n');
  put('Projects/site/style.css', 'body { margin: 0 }\n');
  put('Backup/report.pdf', sized(301_877, 6));
  put('Backup/notes.txt', 'old notes\n');
  put('archive.zip', sized(2_400_113, 7));
  put('budget.csv', csvText(900));
  put('holiday.png', sized(830_512, 8));
  put('notes.txt', NOTES);
  put('report.pdf', sized(318_204, 9));
  put('setup.sh', '#!/bin/sh\necho "setting up"\n');
  put('song.wav', sized(5_100_221, 10));
  // The background copy: a folder whose first file is already in Backup holds the copy on a question.
  // Last, so that the times of the other files do not depend on the number of clips.
  for (let i = 0; i < clips; i++) put(`Videos/clip-${String(i).padStart(4, '0')}.mp4`, sized(4_000 + (i % 400) * 7, 100 + i));
  put('Backup/Videos/clip-0000.mp4', 'older clip\n');
  const folders = ['Backup/Videos', 'Backup', 'Documents', 'Music', 'Pictures', 'Projects/site', 'Projects', 'Videos', ''];
  for (const [index, folder] of folders.entries()) {
    const time = BASE_TIME - index * 86_400;
    utimesSync(join(home, folder), time, time);
  }
}

// --- the program and the browser ---------------------------------------------------------------------


// Written before the page's own script runs, the way the settings store writes them.
function storeSettings(values) {
  const entries = Object.entries(values).map(([key, value]) => [SETTINGS_PREFIX + key, JSON.stringify(value)]);
  return `for (const [k, v] of ${JSON.stringify(entries)}) localStorage.setItem(k, v);`;
}

// Both panels in the home folder, as a returning user left them (a first start would greet instead).
function homePanels() {
  const place = { mount: 'drv-C', path: home.split('/').filter(Boolean) };
  return { left: place, right: place };
}

async function openProgram(browser, code, skin) {
  const { child, address } = startServer(home, { XDG_DATA_HOME: join(home, '.local', 'share') });
  const context = await browser.newContext({ viewport: VIEWPORT, locale: code, timezoneId: 'UTC', deviceScaleFactor: 1 });
  await context.addInitScript(storeSettings({ lang: code, skin, panels: homePanels() }));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(await address);
  await page.waitForSelector('.panel.left .row.cur');
  await page.waitForSelector('.panel.right .row');
  await page.waitForFunction(() => !document.querySelector('.toast.show'), null, { timeout: 15_000 });
  return {
    page,
    core: child,
    errors,
    close: async () => {
      await context.close();
      child.kill();
      // A core held still takes its end only when it goes on.
      child.kill('SIGCONT');
    },
  };
}

// --- moving by keys -----------------------------------------------------------------------------------

const currentName = (page, side) => page.textContent(`.panel.${side} .row.cur .nm`);

// Puts the cursor of the active panel on `name` with Home and Down.
async function cursorTo(page, side, name) {
  await page.keyboard.press('Home');
  for (let steps = 0; (await currentName(page, side)) !== name; steps++) {
    if (steps > 60) throw new Error(`no "${name}" in the ${side} panel`);
    await page.keyboard.press('ArrowDown');
  }
}

async function enterFolder(page, side, name) {
  await cursorTo(page, side, name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(([s, n]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent?.endsWith(n), [side, name]);
  await page.waitForSelector(`.panel.${side} .row.cur`);
}

// The right panel in Backup, the left one active again.
async function backupOnRight(page) {
  await page.keyboard.press('Tab');
  await enterFolder(page, 'right', 'Backup');
  await page.keyboard.press('Tab');
}

async function markNames(page, side, names) {
  for (const name of names) {
    await cursorTo(page, side, name);
    await page.keyboard.press('Insert');
  }
}

async function waitForDialog(page, selector) {
  await page.waitForSelector(selector);
  await page.waitForTimeout(250);
}

// --- the pictures -------------------------------------------------------------------------------------

const mainScreen = async (page) => {
  await page.keyboard.press('Tab');
  await enterFolder(page, 'right', 'Pictures');
  await page.keyboard.press('Tab');
  await markNames(page, 'left', ['holiday.png', 'notes.txt']);
  await cursorTo(page, 'left', 'report.pdf');
};

const pictures = {
  main: { run: mainScreen },
  bright: { skin: 'talvern-light', run: mainScreen },
  rvblack: { skin: 'rvblack', run: mainScreen },

  drives: {
    run: async (page) => {
      await page.keyboard.press('Alt+F1');
      await waitForDialog(page, '.picker-dlg .pick-row');
    },
  },

  background: {
    clips: CLIPS_TO_COPY,
    run: async (page, core) => {
      await backupOnRight(page);
      await cursorTo(page, 'left', 'Videos');
      await page.keyboard.press('F5');
      await waitForDialog(page, '.dialog input');
      await page.keyboard.press('Enter');
      await waitForDialog(page, '.job-overlay + .overlay');
      await page.keyboard.press('o');
      // The copy takes only moments: the core holds still from its first figures on until the picture is
      // taken, so that the copy is still running in it.
      await page.waitForFunction(() => Number.parseInt(document.querySelector('.jobwin .job-pct')?.textContent ?? '', 10) > 0, null, { polling: 10 });
      core.kill('SIGSTOP');
      if (!(await page.$('.jobwin'))) throw new Error('the copy ended before the core held still: copy more clips');
      await page.waitForFunction(() => document.activeElement?.closest('.jobwin') !== null);
      await page.keyboard.press('F2');
      await page.waitForSelector('.job-tray .jobwin.bg');
      await cursorTo(page, 'left', 'notes.txt');
      // Pause and go on: the window shows the figures of now, the speed and the time left with them.
      await page.click('.job-tray .job-pause');
      await page.click('.job-tray .job-pause');
      await page.waitForFunction(() => {
        const info = document.querySelector('.job-tray .jobwin.bg:not(.paused) .prog-info')?.textContent ?? '';
        return info.split('  -  ').length >= 3;
      });
    },
    taken: (core) => core.kill('SIGCONT'),
  },

  conflict: {
    run: async (page) => {
      await backupOnRight(page);
      await cursorTo(page, 'left', 'report.pdf');
      await page.keyboard.press('F5');
      await waitForDialog(page, '.dialog input');
      await page.keyboard.press('Enter');
      await waitForDialog(page, '.overlay .dialog .dlg-title');
      await page.waitForFunction(() => document.querySelectorAll('.overlay .dialog').length > 0 && !document.querySelector('.dialog input'));
    },
  },

  viewer: {
    run: async (page) => {
      await cursorTo(page, 'left', 'notes.txt');
      await page.keyboard.press('F3');
      await waitForDialog(page, '.v-content pre.v-text');
    },
  },

  pack: {
    run: async (page) => {
      await backupOnRight(page);
      // First an archive of the pictures, so that the folder shows one.
      await cursorTo(page, 'left', 'Pictures');
      await page.keyboard.press('Alt+F5');
      await waitForDialog(page, '.dialog input');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => [...document.querySelectorAll('.panel.right .row .nm')].some((e) => e.textContent === 'Pictures.dvx'), null, { timeout: 60_000 });
      await page.waitForFunction(() => !document.querySelector('.overlay') && !document.querySelector('.toast.show'), null, { timeout: 15_000 });
      await markNames(page, 'left', ['Documents', 'budget.csv', 'notes.txt', 'report.pdf']);
      await page.keyboard.press('Alt+F5');
      await waitForDialog(page, '.dialog input');
      await page.keyboard.type('trip-papers');
      await page.waitForTimeout(250);
    },
  },

  rename: {
    run: async (page) => {
      await enterFolder(page, 'left', 'Pictures');
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Control+m');
      await page.waitForSelector('.mr-dlg');
      await page.keyboard.type('holiday-[C]');
      // The counter set to three digits.
      await page.click('.mr-dlg .mr-num >> nth=2');
      await page.keyboard.press('Control+a');
      await page.keyboard.type('3');
      await page.waitForFunction(() => [...document.querySelectorAll('.mr-dlg td')].some((td) => td.textContent === 'holiday-001.jpg'));
      await page.waitForTimeout(250);
    },
  },

  skins: {
    run: async (page) => {
      await page.keyboard.press('F10');
      await waitForDialog(page, '.picker-dlg .pick-row.on');
      const before = await page.evaluate(() => document.documentElement.style.cssText);
      for (let steps = 0; (await page.textContent('.picker-dlg .pick-row.on .pick-label')) !== SKIN_SHOWN; steps++) {
        if (steps > 60) throw new Error(`no skin "${SKIN_SHOWN}" in the skin list`);
        await page.keyboard.press('ArrowDown');
      }
      await page.waitForFunction((old) => document.documentElement.style.cssText !== old, before);
      await page.waitForTimeout(250);
    },
  },

  language: {
    run: async (page) => {
      await page.keyboard.press('Control+Shift+L');
      await waitForDialog(page, '.picker-dlg .pick-row.on');
    },
  },

  menu: {
    run: async (page) => {
      await markNames(page, 'left', ['budget.csv', 'notes.txt']);
      await page.keyboard.press('F9');
      await page.waitForSelector('.menu-overlay .menu-drop');
      for (let i = 0; i < 2; i++) await page.keyboard.press('ArrowDown');
      await page.waitForTimeout(250);
    },
  },

  help: {
    run: async (page) => {
      await page.keyboard.press('F1');
      await waitForDialog(page, '.dialog .help');
    },
  },

  guide: {
    run: async (page) => {
      await page.keyboard.press('Shift+F1');
      await waitForDialog(page, '.guide-dlg .guide-content');
      await page.waitForFunction(() => [...document.querySelectorAll('.guide-content img')].slice(0, 1).every((img) => img.complete));
    },
  },
};

// --- WebP ---------------------------------------------------------------------------------------------

// Chromium's own WebP encoder, through a canvas in a page of its own.
async function webpEncoder(browser) {
  const context = await browser.newContext();
  const page = await context.newPage();
  return {
    encode: async (png) => {
      for (const quality of QUALITIES) {
        const base64 = await page.evaluate(
          async ([source, q]) => {
            const image = new Image();
            image.src = `data:image/png;base64,${source}`;
            await image.decode();
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth;
            canvas.height = image.naturalHeight;
            canvas.getContext('2d').drawImage(image, 0, 0);
            return canvas.toDataURL('image/webp', q).split(',')[1];
          },
          [png.toString('base64'), quality],
        );
        const webp = Buffer.from(base64, 'base64');
        if (webp.length <= MAX_BYTES || quality === QUALITIES[QUALITIES.length - 1]) return { webp, quality };
      }
    },
    close: () => context.close(),
  };
}

// --- the run ------------------------------------------------------------------------------------------

async function takePicture(browser, encoder, code, name, outDir) {
  const { skin = DEFAULT_SKIN, clips = CLIPS, run, taken } = pictures[name];
  makeHome(clips);
  const program = await openProgram(browser, code, skin);
  try {
    await run(program.page, program.core);
    await program.page.evaluate(() => document.fonts.ready);
    const png = await program.page.screenshot({ animations: 'disabled' });
    taken?.(program.core);
    const { webp, quality } = await encoder.encode(png);
    writeFileSync(join(outDir, `${name}.webp`), webp);
    if (program.errors.length > 0) throw new Error(`the page failed: ${program.errors.join('; ')}`);
    return { bytes: webp.length, quality };
  } finally {
    await program.close();
  }
}

const { out, codes, names } = parseArgs(process.argv.slice(2));
if (!insideReaderDesktop()) process.exit(runInReaderDesktop());
setUpReaderDesktop();
const started = Date.now();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const encoder = await webpEncoder(browser);
try {
  for (const code of codes) {
    const outDir = join(out, code);
    mkdirSync(outDir, { recursive: true });
    for (const name of names) {
      const start = Date.now();
      const { bytes, quality } = await takePicture(browser, encoder, code, name, outDir);
      console.log(`${code}/${name}.webp  ${(bytes / 1024).toFixed(1)} KB  quality ${quality}  ${((Date.now() - start) / 1000).toFixed(1)} s`);
    }
  }
} finally {
  await encoder.close();
  await browser.close();
}
console.log(`${codes.length * names.length} pictures in ${((Date.now() - started) / 1000).toFixed(1)} s`);
