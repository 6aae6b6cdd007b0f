// Skins: the built-in table, painting, importing and exporting files, the picker's preview, and the
// theme key, run as command rows over a fake application context.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import { setBridge } from '../src/shell/bridge';
import { builtinSkins } from '../src/skins/builtin_skins';
import { applySkin } from '../src/skins/paint';
import type { Skin } from '../src/skins/skin';
import * as transfer from '../src/ui/file_transfer';
import { FakeBridge } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { press, resetPage } from './support/keys';

// id, dark, background, text, accent, as the skins are meant to be.
const table: [string, boolean, string, string, string][] = [
  ['talvern', true, '#04091C', '#EAF4FF', '#1E9BFF'], ['talvern-light', false, '#EEF5FF', '#081733', '#1E9BFF'],
  ['rvblack', true, '#1A1A1A', '#F0F0F0', '#3E7BD6'], ['harbor', true, '#0b151c', '#dcd5c4', '#3fb8a6'],
  ['daylight', false, '#e9edf0', '#1f2b33', '#1b7f8c'], ['nord', true, '#272c36', '#d8dee9', '#88c0d0'],
  ['dracula', true, '#1e1f29', '#f8f8f2', '#bd93f9'], ['solarized', true, '#00212a', '#93a1a1', '#2aa198'],
  ['classic', true, '#000080', '#d0e8ff', '#00a8a8'], ['terminal', true, '#040a05', '#6fe08f', '#6fe08f'],
  ['matrix', true, '#000000', '#39FF6A', '#00FF41'], ['linux', true, '#2C001E', '#FFFFFF', '#E95420'],
  ['cartoon', false, '#FFE45C', '#1A1A1A', '#FF4FA0'], ['highvis', true, '#000000', '#FFFFFF', '#FFE600'],
  ['western', false, '#E9D3A4', '#3B2412', '#8B3A1A'], ['aquamarine', true, '#021A1C', '#DDFBF5', '#2EE6C8'],
  ['mars', true, '#160805', '#F6DCC8', '#FF6A2B'], ['chocolate', true, '#1C110B', '#F3E3CF', '#D9984A'],
  ['tropical', false, '#E7FBF6', '#0E2E2A', '#00A99D'], ['rainy', true, '#14191F', '#D5DEE7', '#6FA3C8'],
  ['france', false, '#F3F5FA', '#0B1A3A', '#0055A4'], ['pizza', false, '#E9B56A', '#3A1B0C', '#C7261C'],
  ['rockies', true, '#151B1F', '#E4EAEC', '#7FB3D5'], ['iceland', false, '#E4F1F7', '#0E2A38', '#1F86B5'],
  ['swamps', true, '#0E120A', '#D3DBB4', '#8DB33A'], ['nude', false, '#F1E0D4', '#4A3128', '#B87A63'],
  ['sugar', false, '#FFE6F2', '#4A1F3D', '#FF4F9A'], ['halloween', true, '#0F0814', '#F6E7D7', '#FF7A1A'],
  ['christmas', true, '#0A1D14', '#F6F1E4', '#D6262F'], ['easter', false, '#F8F5E4', '#3A3350', '#8E6CCF'],
  ['lightning', true, '#06070E', '#EAEEFF', '#FFE433'], ['metallic', true, '#25282C', '#EEF1F4', '#C3CDD7'],
  ['underwater', true, '#010610', '#C4ECFF', '#00D1FF'], ['aliens', true, '#04080A', '#D2FFE9', '#39FF14'],
  ['bloody', true, '#0B0203', '#F2DADA', '#C3001A'], ['channel', true, '#0A0A0B', '#F4F1EA', '#C9A45C'],
  ['lightblue', false, '#EAF4FD', '#12324F', '#3D9BE9'], ['sunny', false, '#FFF7DC', '#3B2A05', '#F59E0B'],
  ['purplerain', true, '#11071D', '#EEDFFF', '#A855F7'], ['rainforest', true, '#07140D', '#DDF5E3', '#2FBF71'],
  ['8bit', true, '#1D1D3A', '#FCFCFC', '#F83800'],
];

const root = document.documentElement;
const rootVar = (name: string) => root.style.getPropertyValue('--' + name);
const skinFile = (data: unknown) => new File([JSON.stringify(data)], 'skin.json', { type: 'application/json' });
const highlighted = () => document.querySelector('.pick-row.on .pick-label')?.textContent;
const pickerLabels = () => Array.from(document.querySelectorAll('.pick-label'), (el) => el.textContent);

let ctx: FakeContext;
let fs: MemoryFs;

beforeEach(async () => {
  resetPage();
  root.removeAttribute('style');
  document.head.replaceChildren(Object.assign(document.createElement('meta'), { name: 'theme-color', content: '#04091c' }));
  fs = new MemoryFs('drv-C', 'C:');
  await fs.mkdir(['home']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, ['home']);
  await ctx.right.navigation.init(fs, []);
});

afterEach(() => {
  vi.restoreAllMocks();
  setBridge(undefined);
  expect(document.querySelector('.overlay'), 'a dialog was left open').toBeNull();
});

async function importFile(data: unknown): Promise<void> {
  vi.spyOn(transfer, 'pickFile').mockResolvedValue([skinFile(data)]);
  await ctx.run('skin.import');
}

describe('built-in skins', () => {
  it('are the 41 of the picker, in order, with their colours and kinds', () => {
    expect(builtinSkins.map((s) => [s.id, s.dark, s.vars.bg, s.vars.fg, s.vars.accent])).toEqual(table);
    expect(new Set(builtinSkins.map((s) => s.name)).size).toBe(41);
  });

  it('carry their fonts, sizes and metrics, and the brand fonts in their extra style text', () => {
    const byId = (id: string) => builtinSkins.find((s) => s.id === id)!;
    expect(byId('talvern').vars['font-ui']).toBeUndefined();
    expect(byId('highvis').vars).toMatchObject({ 'font-size': '19px', 'row-h': '36px', 'font-ui': expect.stringMatching(/^'Atkinson Hyperlegible', 'Verdana', 'Inter', system-ui/) });
    expect(byId('classic').vars['font-mono']).toBe("'IBM Plex Mono', 'JetBrains Mono', ui-monospace, monospace");
    expect(byId('halloween').css).toContain(".brand { font-family: 'Creepster', var(--font-ui); font-size: 19px; letter-spacing: .04em; }");
    expect(byId('channel').css).toContain(".dlg-title { font-family: 'Playfair Display Variable', var(--font-ui); }");
    expect(byId('cartoon').css!.split('\n')[0]).toMatch(/^\s*$/);
  });
});

describe('applySkin', () => {
  it("replaces the previous skin's variables, sets the colour scheme, the skin's id, its style text and the theme colour", () => {
    applySkin({ id: 'a', name: 'A', dark: true, vars: { bg: '#111111', '--only-a': '1px', header: '#222222' }, css: '.brand { color: red; }' });
    applySkin({ id: 'b', name: 'B', dark: false, vars: { '--bg': '#eeeeee', 'row-h': '30px' } });
    expect([rootVar('bg'), rootVar('only-a'), rootVar('row-h'), rootVar('radius'), rootVar('header')]).toEqual(['#eeeeee', '', '30px', '10px', '']);
    expect([root.style.getPropertyValue('color-scheme'), root.dataset.skin]).toEqual(['light', 'b']);
    expect(document.getElementById('skin-css')!.textContent).toBe('');
    expect(document.querySelector('meta[name="theme-color"]')!.getAttribute('content')).toBe('#000');
  });

  it('puts imported style text into the style element as text, whatever it holds', () => {
    const css = '</style><script>window.hacked = 1</script><style>';
    applySkin({ id: 'x', name: 'X', dark: true, vars: { header: '#123456' }, css });
    expect([document.querySelectorAll('style').length, document.querySelectorAll('script').length]).toEqual([1, 0]);
    expect(document.getElementById('skin-css')!.textContent).toBe(css);
    expect(document.querySelector('meta[name="theme-color"]')!.getAttribute('content')).toBe('#123456');
  });
});

describe('importing a skin file', () => {
  it('forms the id from the name, is dark by default, keeps the plain background and becomes current', async () => {
    await importFile({ name: 'My Skin!', vars: { bg: '#101010' } });
    const skin = ctx.skins.currentSkin();
    const talvern = builtinSkins[0].vars;
    expect([skin.id, skin.name, skin.dark, ctx.settings.get('skin', null)]).toEqual(['custom-my-skin-', 'My Skin!', true, 'custom-my-skin-']);
    expect(skin.vars['app-bg']).toBeUndefined();
    expect(skin.vars).toMatchObject({ bg: '#101010', fg: talvern.fg, 'panel-bg': talvern['panel-bg'], radius: talvern.radius });
    expect([rootVar('bg'), rootVar('app-bg')]).toEqual(['#101010', '']);
    expect(ctx.toasts).toEqual([['Skin "My Skin!" imported.', 'info']]);
  });

  it('replaces an earlier import of the same id, which the picker then lists once', async () => {
    await importFile({ id: 'mine', name: 'First', vars: { '--panel': '#010101' }, dark: false });
    await importFile({ id: 'mine', name: 'Second', vars: { dialog: '#020202' } });
    const stored = ctx.settings.get<Skin[]>('customSkins', [])!;
    expect(stored.map((s) => [s.id, s.name, s.dark, s.vars['panel-bg'] !== undefined, s.vars['dialog-bg']])).toEqual([['mine', 'Second', true, true, undefined]]);
    const picking = ctx.run('skin');
    expect(pickerLabels().filter((label) => label === 'Second' || label === 'First')).toEqual(['Second']);
    press('Escape');
    await picking;
  });

  it('refuses a file without "vars", or one that is no JSON, and changes nothing', async () => {
    ctx.skins.setSkin('nord');
    await importFile({ name: 'Broken', colours: {} });
    vi.spyOn(transfer, 'pickFile').mockResolvedValue([new File(['{oops'], 'bad.json')]);
    await ctx.run('skin.import');
    expect(ctx.toasts[0]).toEqual(['Invalid skin file: Skin JSON needs a "vars" object.', 'error']);
    expect(ctx.toasts[1][0]).toMatch(/^Invalid skin file: .*JSON/);
    expect([ctx.skins.currentSkin().id, ctx.settings.get('customSkins', null), ctx.settings.get('skin', null)]).toEqual(['nord', null, 'nord']);
  });

  it('lists a custom skin with a built-in id, but choosing that id selects the built-in', async () => {
    await importFile({ id: 'nord', name: 'Fake Nord', vars: { bg: '#ff0000' } });
    expect([ctx.skins.currentSkin().name, rootVar('bg'), ctx.skins.allSkins().length]).toEqual(['Nord', '#272c36', 42]);
  });
});

describe('exporting the current skin', () => {
  it('writes <id>.skin.json into the active folder on the desktop, and importing it gives the same look', async () => {
    setBridge(new FakeBridge());
    ctx.skins.setSkin('talvern');
    await ctx.run('skin.export');
    const text = await (await fs.read(['home', 'talvern.skin.json'])).text();
    expect(Object.keys(JSON.parse(text))).toEqual(['id', 'name', 'dark', 'vars', 'css']);
    expect(text.split('\n')[1]).toBe('  "id": "talvern-copy",');
    expect([ctx.toasts.at(-1), ctx.left.current()?.name]).toEqual([['Skin saved as talvern.skin.json in C:/home.', 'info'], 'talvern.skin.json']);
    const copy = ctx.skins.importSkin(text);
    expect([copy.id, copy.name, copy.dark, copy.vars, copy.css]).toEqual(['talvern-copy', 'Talvern Blue (default) copy', true, builtinSkins[0].vars, '']);
  });

  it('refuses a skin whose id is no file name, and downloads in a browser', async () => {
    setBridge(new FakeBridge());
    ctx.skins.importSkin(JSON.stringify({ id: '../evil', vars: {} }));
    ctx.skins.setSkin('../evil');
    await ctx.run('skin.export');
    expect([ctx.toasts.at(-1), (await fs.list([])).map((e) => e.name)]).toEqual([['Names cannot contain /.', 'error'], ['home']]);
    setBridge(null);
    ctx.skins.setSkin('dracula');
    const download = vi.spyOn(transfer, 'download').mockImplementation(() => {});
    await ctx.run('skin.export');
    const [data, name] = download.mock.calls[0] as [Blob, string];
    expect([name, data.type, JSON.parse(await data.text()).name]).toEqual(['dracula.skin.json', 'application/json', 'Dracula copy']);
  });
});

describe('the skin picker', () => {
  it('previews each highlighted skin; Esc restores the skin from before and stores nothing', async () => {
    ctx.skins.setSkin('nord');
    ctx.settings.values.delete('skin');
    const relayout = vi.spyOn(ctx.left, 'relayout');
    const picking = ctx.run('skin');
    expect(highlighted()).toBe('Nord');
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      press('ArrowDown');
      seen.push(rootVar('bg'));
    }
    expect([highlighted(), seen]).toEqual(['Classic Blue (Ostrel style)', ['#1e1f29', '#00212a', '#000080']]);
    press('Escape');
    await picking;
    expect([rootVar('bg'), root.dataset.skin, ctx.settings.get('skin', null), relayout.mock.calls.length >= 4]).toEqual(['#272c36', 'nord', null, true]);
  });

  it.each([
    ['skin', 'Talvern Blue (default)', '8-Bit Game'],
    ['lang', 'English', 'Bahasa Indonesia'],
  ])('Home and End go to the first and last row of the %s picker, which has no filter line', async (id, first, last) => {
    const picking = ctx.run(id);
    press('End');
    const atEnd = highlighted();
    press('Home');
    expect([atEnd, highlighted()]).toEqual([last, first]);
    press('Escape');
    await picking;
  });

  it('keeps the highlighted skin on Enter', async () => {
    const picking = ctx.run('skin');
    press('ArrowUp');
    press('Enter');
    await picking;
    expect([ctx.skins.currentSkin().id, ctx.settings.get('skin', null), rootVar('bg')]).toEqual(['8bit', '8bit', '#1D1D3A']);
  });

  it('deletes an imported skin with Delete, and the default takes over when it was current; Delete on a built-in does nothing', async () => {
    ctx.skins.importSkin(JSON.stringify({ name: 'Mine', vars: { bg: '#303030' } }));
    ctx.skins.setSkin('custom-mine');
    const picking = ctx.run('skin');
    expect(highlighted()).toBe('Mine');
    expect(document.querySelector('.pick-row.on .pick-hint')!.textContent).toBe('dark - custom (Del removes)');
    press('Delete');
    expect([pickerLabels().length, ctx.skins.currentSkin().id, ctx.settings.get('skin', null)]).toEqual([41, 'talvern', 'talvern']);
    press('Delete');
    expect(pickerLabels().length).toBe(41);
    press('Escape');
    await picking;
    expect([root.dataset.skin, ctx.settings.get('customSkins', null)]).toEqual(['talvern', []]);
  });
});

describe('the theme key', () => {
  it('goes from any dark skin to the bright default and from any light skin to the default', async () => {
    const after: string[] = [];
    for (const id of ['matrix', 'cartoon', 'talvern']) {
      ctx.skins.setSkin(id);
      await ctx.run('theme.toggle');
      after.push(ctx.skins.currentSkin().id);
    }
    expect(after).toEqual(['talvern-light', 'talvern', 'talvern-light']);
  });
});
