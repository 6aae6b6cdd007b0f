// Both panels listed again after a command: an archive a panel is inside is read again first when another
// program changed it; the panels are drawn together when both listings come within the bound, and a listing
// that takes longer holds up no other panel.
import { describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsEntry, FsPath } from '../src/fs/vfs';
import type { PanelView } from '../src/panels/panel_view';
import { refreshPanels } from '../src/panels/refresh_panels';
import { FakeContext } from './support/fake_context';
import { makeZip } from './support/zip_fixtures';

// A drive whose listings wait, while `held`, until `release` is called.
class HeldFs extends MemoryFs {
  held = false;
  private waiting: (() => void)[] = [];

  override async list(path: FsPath): Promise<FsEntry[]> {
    if (this.held) await new Promise<void>((resolve) => this.waiting.push(resolve));
    return super.list(path);
  }

  release(): void {
    this.held = false;
    for (const resolve of this.waiting.splice(0)) resolve();
  }
}

async function twoPanels() {
  const drive = new HeldFs('drv-C', 'C:');
  await drive.write(['home', 'Book.zip'], new Blob([makeZip({ 'old.txt': 'o' }) as BlobPart]));
  const { left, right } = new FakeContext();
  await left.navigation.init(drive, ['home']);
  await left.navigation.enter(left.tab.entries.find((e) => e.name === 'Book.zip')!);
  await right.navigation.init(drive, ['home']);
  // another program changes the zip and adds a file beside it
  await drive.write(['home', 'Book.zip'], new File([makeZip({ 'new.txt': 'n' }) as BlobPart], 'Book.zip', { lastModified: Date.now() + 60_000 }));
  await drive.write(['home', 'added.txt'], new Blob(['a']));
  const drawn: string[] = [];
  for (const [name, panel] of [['left', left], ['right', right]] as const) {
    const render = panel['render'].bind(panel);
    panel['render'] = (cursorInView?: boolean) => (drawn.push(name), render(cursorInView));
  }
  const names = (panel: PanelView) => panel.tab.entries.map((e) => e.name).filter((name) => name !== '..');
  return { drive, left, right, drawn, names };
}

describe('refreshPanels', () => {
  it('reads a changed archive again before its panel lists it, and draws both panels together once both are listed', async () => {
    const { drive, left, right, drawn, names } = await twoPanels();
    drive.held = true;
    const refreshed = refreshPanels([left.navigation, right.navigation], () => {}, 60_000);
    // the zip's panel is listed from memory; the folder's listing is held a while
    await new Promise((resolve) => setTimeout(resolve, 50));
    drawn.push('released');
    drive.release();
    await refreshed;
    expect(drawn).toEqual(['released', 'left', 'right']);
    expect([names(left), names(right)]).toEqual([['new.txt'], ['added.txt', 'Book.zip']]);
  });

  it('draws a panel whose listing came when the other one takes longer than the bound, and the other when it comes', async () => {
    const { drive, left, right, drawn, names } = await twoPanels();
    drive.held = true;
    const refreshed = refreshPanels([left.navigation, right.navigation], () => {}, 0);
    await expect.poll(() => drawn).toEqual(['left']);
    expect(names(right)).toEqual(['Book.zip']);
    drive.release();
    await refreshed;
    expect(drawn).toEqual(['left', 'right']);
    expect(names(right)).toEqual(['added.txt', 'Book.zip']);
  });
});
