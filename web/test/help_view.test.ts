// The F1 help built from the live key map, and the welcome text of a fresh sandbox.
import { beforeEach, describe, expect, it } from 'vitest';
import { commandTable } from '../src/commands/table';
import { helpView } from '../src/help/help_view';
import { FakeContext } from './support/fake_context';

let ctx: FakeContext;

beforeEach(() => {
  ctx = new FakeContext();
});

const sections = (help: HTMLElement) =>
  [...help.querySelectorAll('h3')].map((h) => ({
    heading: h.textContent,
    rows: [...(h.nextElementSibling as HTMLTableElement).rows].map((r) => [r.cells[0].textContent, r.cells[1].textContent]),
  }));

describe('the F1 help', () => {
  it('lists every menu row with its current keys, "-" for none, and the navigation last, by its keys in use too', () => {
    ctx.keyBindings.store({ 'select.all': [], refresh: ['F2', 'Ctrl+R', 'Alt+R'], 'quick.toggle': ['Ctrl+F'] });
    const help = helpView.render(ctx.keyBindings);
    const found = sections(help);
    const menus = ['Files', 'Mark', 'Commands', 'Show', 'Config', 'Help'];
    expect(found.map((s) => s.heading)).toEqual([...menus.filter((m) => commandTable.some((r) => r.menu === m)), 'Navigation']);
    const listed = found.slice(0, -1).flatMap((s) => s.rows);
    expect(listed.map(([, title]) => title)).toEqual(menus.flatMap((m) => commandTable.filter((r) => r.menu === m).map((r) => r.title)));
    expect(listed).toContainEqual(['F2  /  Ctrl+R  /  Alt+R', 'Refresh']);
    expect(listed).toContainEqual(['-', 'Select all']);
    expect(listed).toContainEqual(['-', 'About Quorvastile']);
    expect(found.at(-1)!.rows).toHaveLength(7);
    expect(found.at(-1)!.rows[0]).toEqual(['Up / Down / PageUp / PageDown / Home / End', 'Move the cursor']);
    expect(found.at(-1)!.rows[5]).toEqual(['Ctrl+F', 'Type-ahead search by name (Esc leaves)']);
    expect(help.querySelector('p')?.textContent).toMatch(/^Everything works without a mouse\./);
  });
});

describe('the welcome text', () => {
  it('is the nineteen lines of the readme, underlined title, ending in a line break', () => {
    const lines = helpView.welcomeText.split('\n');
    expect(lines).toHaveLength(20);
    expect([lines[0], lines[1], lines[2], lines[19]]).toEqual(['Welcome to Quorvastile', '='.repeat(23), '', '']);
    expect(lines[14]).toBe('  F9                   menu          F10  skins');
    expect(lines[18]).toBe('Ctrl+S switches to type-ahead search by name.');
  });
});
