// The drive picker (Alt+F1) over a fake core: it opens with the drives known so far at once, takes
// the core's fresh list when it arrives, and goes to the chosen drive.
import { afterEach, describe, expect, it } from 'vitest';
import { initMounts, openMount, allMounts } from '../src/fs/mounts';
import { setBridge } from '../src/shell/bridge';
import { FakeBridge, listingReply } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { press, resetPage } from './support/keys';

const drive = (id: string, label: string) => ({ id, root: id === 'C' ? '/' : `/media/${label}`, label, kind: id === 'C' ? 'fixed' : 'removable' });
const info = (drives: ReturnType<typeof drive>[]) => ({ platform: 'linux', user: 'ann', sep: '/', version: '2.1.0', drives, home: { drive: 'C', path: ['home'] } });

afterEach(() => setBridge(undefined));

describe('the drive picker', () => {
  it('opens at once while the core still lists the drives, then shows the new one with the cursor kept', async () => {
    resetPage();
    let answer: (value: unknown) => void = () => {};
    let calls = 0;
    setBridge(
      new FakeBridge({
        fs_info: () => (++calls === 1 ? info([drive('C', '')]) : new Promise((resolve) => (answer = resolve))),
        fs_list: (args) => listingReply((args as { drive: string }).drive === 'D' ? [{ name: 'photo.jpg', isDir: false, size: 1, mtime: 0 }] : []),
      }),
    );
    await initMounts();
    const ctx = new FakeContext();
    await ctx.left.navigation.init(await openMount(allMounts()[0]), ['home']);
    const picking = ctx.run('drive.left');
    const labels = () => [...document.querySelectorAll('.overlay .pick-row')].map((row) => row.querySelector('.pick-label')!.textContent);
    const cursor = () => document.querySelector('.overlay .pick-row.on .pick-label')?.textContent;
    expect([labels(), cursor()]).toEqual([['C:', 'Home folder'], 'C:']);

    answer(info([drive('A', 'Floppy'), drive('C', ''), drive('D', 'USB')]));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([labels(), cursor()]).toEqual([['A: Floppy', 'C:', 'D: USB', 'Home folder'], 'C:']);
    press('ArrowDown');
    press('Enter');
    await picking;
    expect([ctx.left.tab.frames[0].vfs.id, ctx.left.tab.entries.map((e) => e.name)]).toEqual(['drv-D', ['photo.jpg']]);
  });
});
