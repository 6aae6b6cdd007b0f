// The menu overlay's keys and mouse, the menus and the palette built from the key map, the fixed
// function-key bar, and the overlay inside the running application.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/app';
import { commandTable } from '../src/commands/table';
import { buildFnBar } from '../src/menus/fn_bar';
import { buildMenuBar, menuDefs, openMenu } from '../src/menus/menu_bar';
import { menuOpen, menuOverlay, type MenuDef } from '../src/menus/menu_overlay';
import { palette } from '../src/menus/palette';
import { setBridge } from '../src/shell/bridge';
import { resetSettings } from '../src/ui/settings';
import { FakeContext } from './support/fake_context';
import { desktopCore } from './support/fake_core';
import { press, resetPage, type KeyMods } from './support/keys';

const item = (title: string) => ({ title, keys: '', run: () => {} });
const MENUS: MenuDef[] = [
  { name: 'Files', items: [item('f1'), item('f2'), item('f3')] },
  { name: 'Mark', items: [item('m1')] },
  { name: 'Commands', items: [item('c1'), item('c2')] },
  { name: 'Show', items: [item('s1')] },
  { name: 'Config', items: [item('k1')] },
  { name: 'Help', items: [item('h1'), item('h2')] },
];


const highlighted = () => [document.querySelector('.menu-name.on')?.textContent, document.querySelector('.menu-item.on .mi-title')?.textContent];
const pressAll = (keys: readonly (string | [string, KeyMods])[]) => keys.forEach((k) => (typeof k === 'string' ? press(k) : press(...k)));
const mouseDown = (el: Element | null | undefined) => el?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));

beforeEach(() => {
  resetSettings();
  resetPage();
});

afterEach(() => {
  if (menuOpen()) press('Escape');
  setBridge(undefined);
});

describe('the menu overlay', () => {
  it.each<[string, number, (string | [string, KeyMods])[], [string, string]]>([
    ['opens on its start menu at the first item', 0, [], ['Files', 'f1']],
    ['Left on Files goes to Help', 0, ['ArrowLeft'], ['Help', 'h1']],
    ['Right on Help goes to Files', 5, ['ArrowRight'], ['Files', 'f1']],
    ['Tab and Shift+Tab move between menus at their first item', 0, ['ArrowDown', 'Tab', 'Tab', ['Tab', { shiftKey: true }]], ['Mark', 'm1']],
    ['Up on the first item goes to the last', 0, ['ArrowUp'], ['Files', 'f3']],
    ['Down after the last item goes to the first', 0, ['ArrowDown', 'ArrowDown', 'ArrowDown'], ['Files', 'f1']],
    ['End and Home', 2, ['End', 'Home', 'End'], ['Commands', 'c2']],
    ['a start beyond the last menu opens the last', 9, [], ['Help', 'h1']],
    ['other keys do nothing', 0, ['ArrowDown', 'x', 'Delete'], ['Files', 'f2']],
  ])('%s', async (_, start, keys, expected) => {
    const chosen = menuOverlay(MENUS, start);
    pressAll(keys);
    expect(highlighted()).toEqual(expected);
    press('Enter');
    expect((await chosen)?.title).toBe(expected[1]);
    expect([menuOpen(), document.querySelector('.menu-overlay'), document.activeElement?.id]).toEqual([false, null, 'app']);
  });

  it.each(['Escape', 'F9', 'F10'])('%s closes it without a choice, and no key leaves it', async (key) => {
    const bar = document.createElement('div');
    bar.className = 'topmenu';
    document.body.append(bar);
    const reached: string[] = [];
    document.addEventListener('keydown', (e) => reached.push(e.key), { once: true });
    const chosen = menuOverlay(MENUS);
    expect([menuOpen(), bar.style.visibility]).toEqual([true, 'hidden']);
    expect(press('F5').defaultPrevented).toBe(true);
    expect(menuOpen()).toBe(true);
    press(key);
    expect(await chosen).toBeNull();
    expect([menuOpen(), bar.style.visibility, reached]).toEqual([false, '', []]);
  });

  it('takes the mouse: a name opens its menu, hovering highlights, a press chooses, the background closes', async () => {
    let chosen = menuOverlay(MENUS);
    mouseDown(document.querySelectorAll('.menu-name')[3]);
    expect(highlighted()).toEqual(['Show', 's1']);
    mouseDown(document.querySelectorAll('.menu-name')[0]);
    document.querySelectorAll('.menu-item')[2].dispatchEvent(new MouseEvent('mouseenter'));
    expect(highlighted()).toEqual(['Files', 'f3']);
    mouseDown(document.querySelectorAll('.menu-item .mi-title')[1]);
    expect((await chosen)?.title).toBe('f2');
    chosen = menuOverlay(MENUS);
    mouseDown(document.querySelector('.menu-overlay'));
    expect(await chosen).toBeNull();
  });
});

describe('menus and palette from the command table', () => {
  let ctx: FakeContext;

  beforeEach(() => {
    ctx = new FakeContext([...commandTable]);
  });

  it('hold each menu\'s rows in table order with at most two current keys; a keyless row has none', () => {
    ctx.keyBindings.store({ copy: ['F6'] });
    const [files, mark, , , config, help] = menuDefs(ctx);
    const entry = (title: string) => files.items.find((i) => i.title === title)?.keys;
    expect([entry('Copy to other panel'), entry('Move to other panel')]).toEqual(['F6', '']);
    expect(mark.items.find((i) => i.title === 'Select all')?.keys).toBe('Ctrl+A / Ctrl+Num+');
    expect(config.items.find((i) => i.title === 'Edit keyboard shortcuts')?.keys).toBe('');
    expect(help.items.map((i) => i.title)).toEqual(commandTable.filter((r) => r.menu === 'Help').map((r) => r.title));
    expect(menuDefs(ctx).flatMap((m) => m.items).some((i) => i.title === 'Open menu')).toBe(false);
  });

  it('a chosen entry runs its row; closing runs nothing', async () => {
    let opened = openMenu(ctx, 0);
    press('ArrowLeft');
    press('Enter');
    await opened;
    expect(ctx.executed).toEqual([commandTable.find((r) => r.menu === 'Help')!.id]);
    opened = openMenu(ctx, 1);
    press('Escape');
    await opened;
    expect(ctx.executed).toHaveLength(1);
  });

  it('the palette lists every row by its title and keys, shows no id for a keyless row, and runs the choice', async () => {
    const done = palette(ctx);
    const rows = () => [...document.querySelectorAll('.pick-row')].map((r) => [r.querySelector('.pick-label')?.textContent, r.querySelector('.pick-hint')?.textContent]);
    expect(rows()).toHaveLength(commandTable.length);
    expect(rows()).toContainEqual(['Command palette', 'Ctrl+Shift+P / Alt+P']);
    expect(rows()).toContainEqual(['Edit keyboard shortcuts', undefined]);
    const filter = document.querySelector<HTMLInputElement>('.pick-in')!;
    expect(filter.placeholder).toBe('Type a command...');
    filter.value = 'keyboard';
    filter.dispatchEvent(new Event('input'));
    expect(rows()).toEqual([['Edit keyboard shortcuts', undefined]]);
    press('Enter');
    await done;
    expect(ctx.executed).toEqual(['keymap.edit']);
  });

  it('the function-key bar shows what each key does in the key map, and a key bound to nothing disabled', () => {
    ctx.keyBindings.store({ copy: ['F6'], view: ['F3', 'F7'], multirename: ['F10'] });
    const bar = document.createElement('div');
    buildFnBar(bar, (id) => ctx.exec(id), ctx.keyBindings);
    const buttons = [...bar.querySelectorAll<HTMLButtonElement>('button.fn')];
    expect(buttons.map((b) => `${b.querySelector('b')?.textContent} ${b.querySelector('span')?.textContent}`)).toEqual([
      'F1 Help', 'F2 Refresh', 'F3 View', 'F4 Edit', 'F5 ', 'F6 Copy', 'F7 View', 'F8 Delete', 'F9 Menu', 'F10 Multi-rename tool',
    ]);
    expect(buttons.filter((b) => b.disabled).map((b) => b.querySelector('b')?.textContent)).toEqual(['F5']);
    buttons[6].click();
    buttons[5].click();
    expect(ctx.executed).toEqual(['view', 'copy']);
  });

  it('the menu bar names the six menus; a press on a name opens that menu', () => {
    const bar = document.createElement('div');
    const opened: number[] = [];
    buildMenuBar(bar, (index) => opened.push(index));
    expect([...bar.children].map((n) => n.textContent)).toEqual(['Files', 'Mark', 'Commands', 'Show', 'Config', 'Help']);
    const press = new MouseEvent('mousedown', { cancelable: true });
    bar.children[3].dispatchEvent(press);
    expect([opened, press.defaultPrevented]).toEqual([[3], true]);
  });
});

describe('the menu in the application', () => {
  let app: App;

  beforeEach(async () => {
    setBridge(desktopCore());
    app = new App(document.getElementById('app')!);
    await app.start();
  });

  it('F9 opens Files; F9, F10 and Esc close it and run nothing else', async () => {
    press('a', { ctrlKey: true });
    for (const key of ['F9', 'F10', 'Escape']) {
      press('F9');
      expect([menuOpen(), document.querySelector('.menu-name.on')?.textContent]).toEqual([true, 'Files']);
      expect(document.querySelector('.menu-item.on .mi-title')?.textContent).toBe(document.querySelector('.menu-item .mi-title')?.textContent);
      press(key);
      // the root hands the focus on to the command line's input
      await vi.waitFor(() => expect(document.activeElement).toBe(app.cmdline.input));
      expect([menuOpen(), document.querySelector('.menu-overlay'), app.left.tab.sel.size, document.querySelector('.dialog')]).toEqual([false, null, 3, null]);
    }
  });

  it('a press on a top-bar menu name opens that menu, and Enter runs the highlighted row', async () => {
    const names = [...app.root.querySelectorAll('.topmenu .mb')];
    mouseDown(names[1]);
    expect(document.querySelector('.menu-name.on')?.textContent).toBe('Mark');
    const titles = [...document.querySelectorAll('.menu-item .mi-title')].map((t) => t.textContent);
    for (let i = 0; i < titles.indexOf('Select all'); i++) press('ArrowDown');
    press('Enter');
    await vi.waitFor(() => expect(app.left.tab.sel.size).toBe(3));
  });
});
