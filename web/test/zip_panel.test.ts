// Zip files opened as folders in a panel: entering, leaving onto the archive file, the write-back of
// a flush through the enclosing file system (also from a zip inside a zip), a file that is no zip, and
// one zip in two panels.
import { unzipSync } from 'fflate';
import { beforeEach, describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsEntry } from '../src/fs/vfs';
import type { PanelHost } from '../src/panels/panel_host';
import { PanelView } from '../src/panels/panel_view';
import { bytesOf, makeZip } from './support/zip_fixtures';

class Host implements PanelHost<PanelView> {
  toasts: string[] = [];
  opened: string[] = [];
  activate(): void {}
  changed(): void {}
  showHidden(): boolean {
    return false;
  }
  toast(text: string): void {
    this.toasts.push(text);
  }
  async askPassword(): Promise<string | null> {
    return null;
  }
  listingJob<T>(_name: string, work: (job: object) => Promise<T>): Promise<T> {
    return work({});
  }
  openFile(_panel: PanelView, row: FsEntry): void {
    this.opened.push(row.name);
  }
}

let drive: MemoryFs;
let host: Host;
let panel: PanelView;

const shown = () => panel.tab.entries.map((e) => e.name);
const row = (name: string) => panel.tab.entries.find((e) => e.name === name)!;

beforeEach(async () => {
  drive = new MemoryFs('drv-C', 'C:');
  const inner = makeZip({ 'deep.txt': 'deep' });
  await drive.write(['home', 'Book.EPUB'], new Blob([makeZip({ 'docs/a.txt': 'A', 'inner.zip': inner }) as BlobPart]));
  await drive.write(['home', 'fake.zip'], new Blob(['not a zip']));
  await drive.write(['home', 'x.dvx'], new Blob(['dvx']));
  host = new Host();
  panel = new PanelView('left', host);
  await panel.navigation.init(drive, ['home']);
});

describe('zip files in a panel', () => {
  it('Enter opens a zip-family file as a frame titled by its name; up leaves it onto the file', async () => {
    await panel.navigation.enter(row('Book.EPUB'));
    expect(panel.tab.frames.map((f) => f.title)).toEqual(['', 'Book.EPUB']);
    expect(panel.tab.frame.vfs.id).toBe('drv-C:home/Book.EPUB');
    expect(panel.tab.frame.vfs.label).toBe('Book.EPUB');
    expect(shown()).toEqual(['..', 'docs', 'inner.zip']);
    await panel.navigation.up();
    expect(panel.tab.frames).toHaveLength(1);
    expect(panel.tab.entries[panel.tab.cursor].name).toBe('Book.EPUB');
  });

  it('a flush writes the zip back through the drive, and a zip inside a zip through both', async () => {
    await panel.navigation.enter(row('Book.EPUB'));
    await panel.navigation.enter(row('inner.zip'));
    const innerZip = panel.tab.frame.vfs;
    await innerZip.write(['new.txt'], new Blob(['new']));
    await innerZip.flush!();
    const outer = unzipSync(await bytesOf(await drive.read(['home', 'Book.EPUB'])));
    expect(Object.keys(outer)).toEqual(['docs/a.txt', 'inner.zip']);
    expect(Object.keys(unzipSync(outer['inner.zip']))).toEqual(['deep.txt', 'new.txt']);
    expect((await drive.stat(['home', 'Book.EPUB']))!.mtime).toBeGreaterThan(Date.now() - 5000);
  });

  it('a file that is no zip leaves the panel where it was with the reason; a .dvx off a desktop drive is refused', async () => {
    await panel.navigation.enter(row('fake.zip'));
    expect(host.toasts).toEqual(['Not a valid zip archive']);
    expect(panel.tab.frames).toHaveLength(1);
    expect(shown()).toContain('fake.zip');
    await panel.navigation.enter(row('x.dvx'));
    expect(host.toasts.at(-1)).toBe('.dvx archives can only be opened by the desktop app, from a real drive.');
    expect([host.opened, panel.tab.frames.length]).toEqual([[], 1]);
  });

  it('two panels inside one zip share it; one changed on disk is shown anew, and a stale one is never written', async () => {
    const other = new PanelView('right', host);
    await other.navigation.init(drive, ['home']);
    await panel.navigation.enter(row('Book.EPUB'));
    await other.navigation.enter(other.tab.entries.find((e) => e.name === 'Book.EPUB')!);
    expect(other.tab.frame.vfs).toBe(panel.tab.frame.vfs);

    const zipOnDisk = (files: Record<string, string>) => drive.write(['home', 'Book.EPUB'], new File([makeZip(files) as BlobPart], 'Book.EPUB', { lastModified: Date.now() + 60_000 }));
    await zipOnDisk({ 'changed.txt': 'c' });
    await other.navigation.up();
    await other.navigation.enter(other.tab.entries.find((e) => e.name === 'Book.EPUB')!);
    expect(other.tab.entries.map((e) => e.name)).toEqual(['..', 'changed.txt']);

    await zipOnDisk({ 'again.txt': 'a' });
    const zip = panel.tab.frame.vfs;
    await zip.write(['mine.txt'], new Blob(['m']));
    await expect(zip.flush!()).rejects.toThrow('"Book.EPUB" was changed on disk after it was opened here; nothing was written to it.');
    expect((await zip.list([])).map((e) => e.name)).toEqual(['again.txt']);
    expect(Object.keys(unzipSync(await bytesOf(await drive.read(['home', 'Book.EPUB']))))).toEqual(['again.txt']);
  });
});
