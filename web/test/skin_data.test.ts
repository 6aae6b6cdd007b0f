// The built-in skins as data: every designed variable is there, every font they name is embedded in
// the built page (or is a system font), and their texts can be read on their backgrounds: in the
// panels, and in menus, dialogs, help, messages and the guide as the style sheet draws them.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/app';
import { Toast } from '../src/app/toast';
import type { JobContext } from '../src/ops/job_context';
import { runJob } from '../src/ops/jobs';
import { setBridge } from '../src/shell/bridge';
import { builtinSkins } from '../src/skins/builtin_skins';
import { applySkin } from '../src/skins/paint';
import { alwaysVars, baseSkinVars, type Skin } from '../src/skins/skin';
import { confirmBox, messageBox } from '../src/ui/boxes';
import { fileExistsDialog } from '../src/ui/file_exists';
import { formDialog, promptBox } from '../src/ui/form';
import { pickList } from '../src/ui/picker';
import { progressDialog } from '../src/ui/progress';
import { contrast, over, parseColour } from './support/colours';
import { DrawnTexts, placeShort } from './support/drawn_text';
import { desktopCore } from './support/fake_core';
import { resetPage } from './support/keys';

const NORMAL_TEXT = 4.5;

// Generic families and the system fonts the lists fall back on.
const systemFonts = new Set([
  'system-ui', '-apple-system', 'sans-serif', 'serif', 'monospace', 'ui-monospace', 'Segoe UI', 'Noto Sans', 'Microsoft YaHei',
  'PingFang SC', 'Noto Sans CJK SC', 'Nirmala UI', 'Noto Sans Devanagari', 'Noto Sans Bengali', 'Segoe UI Arabic',
  'Noto Sans Arabic', 'Cascadia Code', 'Menlo', 'Comic Sans MS', 'Verdana', 'Rockwell', 'Courier Prime', 'Courier New',
  'Consolas',
]);

function families(list: string): string[] {
  return list
    .split(',')
    .map((f) => f.trim().replace(/^['"]|['"]$/g, ''))
    .filter((f) => f !== '' && !f.startsWith('var('));
}

function namedFamilies(skin: Skin): string[] {
  const vars = { ...baseSkinVars, ...skin.vars };
  const inCss = [...(skin.css ?? '').matchAll(/font-family:\s*([^;}]+)/g)].map((m) => m[1]);
  return [vars['font-ui'], vars['font-mono'], ...inCss].flatMap(families);
}

function builtSheet(): string {
  const assets = join(__dirname, '..', 'dist', 'assets');
  if (!existsSync(assets)) throw new Error('web/dist is missing: build the page first (npm run build)');
  const sheets = readdirSync(assets).filter((f) => f.endsWith('.css'));
  return sheets.map((f) => readFileSync(join(assets, f), 'utf8')).join('\n');
}

describe('built-in skin data', () => {
  it('designs every always-set variable in every skin', () => {
    const missing = builtinSkins.flatMap((skin) => alwaysVars.filter((v) => !skin.vars[v]).map((v) => `${skin.id}: ${v}`));
    expect(missing).toEqual([]);
  });

  it('names only fonts that the built page embeds or that are system fonts', () => {
    const sheet = builtSheet();
    const faces = [...sheet.matchAll(/@font-face\s*\{([^}]*)\}/g)].map((m) => m[1]);
    const declared = new Set(faces.map((face) => /font-family:\s*([^;]+)/.exec(face)![1].trim().replace(/^['"]|['"]$/g, '')));
    const fileOf = (face: string) => /url\(\.\/([^)]+\.woff2)\)/.exec(face)?.[1];
    const absent = faces.map(fileOf).filter((file) => file && !existsSync(join(__dirname, '..', 'dist', 'assets', file)));
    const unknown = [...new Set(builtinSkins.flatMap(namedFamilies))].filter((f) => !declared.has(f) && !systemFonts.has(f));
    expect([declared.size, absent, unknown]).toEqual([44, [], []]);
  });

  it('keeps the panels\' texts readable on the backgrounds they are drawn on', () => {
    const problems: string[] = [];
    for (const skin of builtinSkins) {
      const v = (name: string) => parseColour(skin.vars[name]);
      const panel = v('panel');
      const check = (what: string, text: string, ground: string, ratio: number) => {
        if (ratio < NORMAL_TEXT) problems.push(`${skin.id}: ${what} ${text} on ${ground} ${ratio.toFixed(2)}`);
      };
      for (const text of ['fg', 'fg-dim', 'dir', 'marked']) {
        for (const ground of ['bg', 'panel', 'panel-alt']) check(text, skin.vars[text], ground, contrast(v(text), over(v(ground), v('bg'))));
      }
      check('cursor-fg', skin.vars['cursor-fg'], 'cursor', contrast(v('cursor-fg'), over(v('cursor'), panel)));
      check('accent-fg', skin.vars['accent-fg'], 'accent', contrast(v('accent-fg'), v('accent')));
    }
    expect(problems).toEqual([]);
  });
});

async function startPage(): Promise<App> {
  const sheet = document.createElement('style');
  sheet.textContent = readFileSync(join(__dirname, '..', 'src', 'style.css'), 'utf8');
  document.head.append(sheet);
  setBridge(desktopCore());
  const app = new App(resetPage());
  await app.start();
  return app;
}

// Every surface that draws on the dialog colours, open at once over the page: the F9 menu with its
// highlighted item, the F1 help, the guide, the about and formats boxes, the key map editor, the
// multi-rename tool on the marked files, message and question boxes,
// a form, a picker, progress, the file-exists question, a job window in front and one in the
// background, and both kinds of toast.
async function openSurfaces(app: App): Promise<void> {
  await app.exec('select.all');
  for (const id of ['menu', 'help', 'guide', 'about', 'formats', 'keymap.edit', 'multirename']) void app.exec(id);
  void messageBox('Message', ['First line.', 'Last line.']);
  void confirmBox('Delete', 'Delete 3 files?', 'Delete', true);
  void promptBox('Rename', 'New name:', 'notes.txt', { hint: 'a hint' });
  void formDialog('Pack', 'Pack the marked files.', [
    { name: 'name', label: 'Name:', type: 'text', value: 'a.zip', hint: 'the new file' },
    { name: 'level', label: 'Level:', type: 'select', value: '5', options: [{ label: 'best', value: '5' }] },
    { name: 'keep', label: 'Keep the folder', type: 'checkbox', value: true },
  ]);
  void pickList('Pick', [{ label: 'one', hint: 'first', value: 1 }, { label: 'two', hint: 'second', value: 2 }], { help: 'Pick one.' });
  progressDialog('Copying').text('copying a.txt');
  void fileExistsDialog('a.txt', { size: 10, mtime: 1e12 }, { size: 20, mtime: 2e12 });
  // One new name for every marked file: rows in error and a bad status.
  const mask = await vi.waitFor(() => {
    const field = document.querySelector<HTMLInputElement>('.mr-dlg input.mono');
    if (!field) throw new Error('the multi-rename tool is not open yet');
    return field;
  });
  mask.value = 'same';
  mask.dispatchEvent(new Event('input', { bubbles: true }));
  await vi.waitFor(() => expect(document.querySelector('.mr-status.bad')).not.toBeNull());
  const busy = (job: JobContext) => {
    job.progress({ file: 'a.txt', done: 1, total: 3, bytesDone: 10, bytesTotal: 30 });
    return new Promise<never>(() => {});
  };
  const noQuestions = () => new Promise<never>(() => {});
  void runJob('Copying', busy, noQuestions);
  void runJob('Moving', busy, noQuestions, { startInBackground: true });
  await vi.waitFor(() => expect(document.querySelector('.jobwin:not(.bg)')).not.toBeNull());
  const errorToast = new Toast();
  document.body.append(errorToast.el);
  errorToast.show('An error toast.', 'error');
  app.toast('An info toast.');
  await new Promise((resolve) => setTimeout(resolve, 0));
}

// Inside the window's layout only the toast belongs to these surfaces (the top bar's menu is read
// before the F9 menu hides it); the rest is laid over the layout, the menu overlay's names over the
// top bar.
const beneath = (el: Element) => (el.classList.contains('menu-overlay') ? document.querySelector('.topbar') : null);

function laidOver(): Element[] {
  const app = document.getElementById('app')!;
  return [...document.body.querySelectorAll('*')].filter((el) => !app.contains(el) || el.closest('.toast'));
}

const hex = (c: number[]) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');

// Every text under the readable ratio in every built-in skin, and the places read.
function unreadable(elements: Element[], places: Set<string>): string[] {
  const problems: string[] = [];
  const drawn = new DrawnTexts(elements, beneath);
  for (const skin of builtinSkins) {
    applySkin(skin);
    for (const { where, text, grounds } of drawn.read()) {
      places.add(where);
      for (const ground of grounds) {
        const ratio = contrast(over(text, ground), ground);
        if (ratio < NORMAL_TEXT) problems.push(`${skin.id}: ${placeShort(where)} ${hex(over(text, ground))} on ${hex(ground)} ${ratio.toFixed(2)}`);
      }
    }
  }
  return problems;
}

// Rules of the style sheet that colour text no element of this page shows: panel states, the viewer
// and the editor, and rename rows the test files do not produce. A new surface whose texts are not
// read here fails the test until it is opened above or named here.
const notShownHere = [
  '.tb-zoom.zoomed .zoom-pct', '.form-error:not(:empty)', '.panel.in-archive .hdr .drive', '.tab', '.tab.on', '.lnk-mark', '.i-arc', '.i-img', '.i-media',
  '.i-file', '.viewer-box', '.ed-input', '.mr-table tr.same .mr-new', '.mr-status.good',
];

function coloursNotShown(): string[] {
  const sheet = document.head.querySelector<HTMLStyleElement>('style:not(#skin-css)')!.sheet!;
  return [...sheet.cssRules]
    .filter((rule): rule is CSSStyleRule => rule instanceof CSSStyleRule && rule.style.color !== '')
    .flatMap((rule) => rule.selectorText.split(',').map((s) => s.trim()))
    .filter((selector) => !/:hover|:focus|::/.test(selector) && document.querySelector(selector) === null);
}

describe('texts of menus, dialogs, help, messages and the guide', () => {
  afterEach(() => setBridge(undefined));

  it('are readable in every built-in skin as the style sheet draws them', async () => {
    const app = await startPage();
    const places = new Set<string>();
    const problems = unreadable([...document.querySelectorAll('.topmenu *')], places);
    await openSurfaces(app);
    problems.push(...unreadable(laidOver(), places));
    expect(coloursNotShown()).toEqual(notShownHere);
    const surfaces = ['.mb', '.menu-name', '.menu-item.on', '.mi-keys', '.keys', '.guide-toc', '.guide-content', '.msg', '.toast', '.pick-hint', '.prog-file', '.cmp', '.job-name', '.bg.jobwin', '.keymap-ta', '.mr-table', '.mr-new'];
    expect(surfaces.filter((s) => ![...places].some((p) => p.includes(s)))).toEqual([]);
    expect([...new Set(problems)]).toEqual([]);
  }, 120_000);
});
