// Command rows run against a fake application context over MemoryFs panels: hidden files, swapping
// and mirroring the panels, Backspace and Enter in type-ahead mode.
import { beforeEach, describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import { FakeContext } from './support/fake_context';
import { focusName } from '../src/panels/tab_cursor';

let ctx: FakeContext;
let fs: MemoryFs;

const shown = (panel = ctx.active) => panel.tab.entries.map((e) => e.name);

beforeEach(async () => {
  fs = new MemoryFs('drv-C', 'C:');
  await fs.write(['docs', 'a.txt'], new Blob(['a']));
  await fs.write(['docs', '.profile'], new Blob(['p']));
  await fs.mkdir(['music']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, ['docs']);
  await ctx.right.navigation.init(fs, []);
});

describe('command rows', () => {
  it('view.hidden lists hidden entries in both panels, stores the switch and says so', async () => {
    await ctx.run('view.hidden');
    expect([shown(ctx.left), ctx.settings.get('showHidden', null), ctx.toasts]).toEqual([['..', '.profile', 'a.txt'], true, [['Hidden files shown.', 'info']]]);
    await ctx.run('view.hidden');
    expect([shown(ctx.left), ctx.settings.get('showHidden', null), ctx.toasts[1]]).toEqual([['..', 'a.txt'], false, ['Hidden files hidden.', 'info']]);
  });

  it('panel.swap exchanges the tabs of the panels and stores where they are now', async () => {
    ctx.left.navigation.newTab();
    await ctx.left.navigation.reload();
    await ctx.run('panel.swap');
    expect([ctx.left.navigation.tabs.length, ctx.left.navigation.ti, ctx.left.loc.path, ctx.right.navigation.tabs.length, ctx.right.navigation.ti, ctx.right.loc.path]).toEqual([1, 0, [], 2, 1, ['docs']]);
    expect(ctx.settings.get('panels', null)).toEqual({ left: { mount: 'drv-C', path: [], cursor: 'docs' }, right: { mount: 'drv-C', path: ['docs'], cursor: 'a.txt' } });
  });

  it('panel.mirror sends the other panel into the folder under the cursor, or to the same folder from a file', async () => {
    ctx.activate(ctx.right);
    ctx.right.change((tab) => focusName(tab, 'music'));
    await ctx.run('panel.mirror');
    expect(ctx.left.loc.path).toEqual(['music']);
    ctx.activate(ctx.left);
    ctx.left.change((tab) => focusName(tab, '..'));
    await ctx.run('nav.open');
    ctx.left.change((tab) => focusName(tab, 'docs'));
    await ctx.run('panel.mirror');
    expect(ctx.right.loc.path).toEqual(['docs']);
  });

  it('in type-ahead mode Backspace takes back a character and Enter ends the mode before entering', async () => {
    ctx.activate(ctx.right);
    await ctx.run('quick.toggle');
    ctx.typeAhead.type(ctx.right, 'm');
    ctx.typeAhead.type(ctx.right, 'q');
    await ctx.run('nav.up');
    expect([ctx.right.tab.quick, ctx.right.loc.path, ctx.right.rowAtCursor()?.name]).toEqual(['m', [], 'music']);
    await ctx.run('nav.open');
    expect([ctx.typeAhead.quickMode, ctx.right.tab.quick, ctx.right.loc.path]).toEqual([false, '', ['music']]);
  });
});
