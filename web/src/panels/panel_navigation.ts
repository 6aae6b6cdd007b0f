// Tabs and moving from place to place. Every move is one navigation step: on failure the tab is put
// back where it was and the reason shown; only the newest re-listing of a panel is applied. No drawing
// here: the panel that holds the navigation draws when a listing has been applied.

import { isDesktopDrive } from '../fs/dvx_calls';
import { DvxFs } from '../fs/dvx_fs';
import type { Vfs } from '../fs/vfs';
import { isArchiveName } from '../fs/zip_names';
import { openZipFile } from '../fs/zip_open';
import { errorText } from '../ui/errors';
import { extOf } from '../ui/format';
import { translateText } from '../ui/translate';
import { chooseSort, cloneFrames, duplicateTab, leavePlace, nameToKeep, PanelTab, pushHistory, showListing, stepHistory, type PanelFrame } from './panel_tab';
import type { ToastKind } from './panel_host';
import type { Row, SortKey } from './rows';

export type FrameChange = (tab: PanelTab) => void | Promise<void>;

// What navigation needs of the panel that holds it.
export interface NavigationOwner {
  showHidden(): boolean;
  toast(text: string, kind: ToastKind): void;
  changed(): void;
  openFile(row: Row): void | Promise<void>;
  // the password of an archive being opened; null when the user closes the question
  askPassword(archiveName: string, retry: boolean): Promise<string | null>;
  render(): void;
}

export class PanelNavigation {
  tabs: PanelTab[] = [];
  ti = 0;
  seq = 0;

  constructor(private readonly owner: NavigationOwner) {}

  get tab(): PanelTab {
    return this.tabs[this.ti];
  }

  async init(vfs: Vfs, path: string[] = []): Promise<void> {
    this.tabs = [new PanelTab([{ vfs, path: [...path], title: '' }])];
    this.ti = 0;
    await this.reload();
  }

  async navigate(change: FrameChange, focus?: string, record = true): Promise<void> {
    const tab = this.tab;
    const kept = cloneFrames(tab.frames);
    try {
      await change(tab);
      leavePlace(tab);
      await this.reload(focus);
      if (record) pushHistory(tab);
    } catch (error) {
      tab.frames = kept;
      this.owner.toast(errorText(error), 'error');
      await this.reload().catch(() => {});
    } finally {
      this.owner.changed();
    }
  }

  goFrames(frames: readonly PanelFrame[], focus?: string): Promise<void> {
    return this.navigate((tab) => void (tab.frames = cloneFrames(frames)), focus);
  }

  goPath(path: readonly string[]): Promise<void> {
    return this.navigate((tab) => void (tab.frames = [{ ...tab.frames[0], path: [...path] }]));
  }

  goInCurrent(path: readonly string[], focus?: string): Promise<void> {
    return this.navigate((tab) => void (tab.frame.path = [...path]), focus);
  }

  goMount(vfs: Vfs, path: readonly string[] = []): Promise<void> {
    return this.navigate((tab) => void (tab.frames = [{ vfs, path: [...path], title: '' }]));
  }

  root(): Promise<void> {
    return this.navigate((tab) => void (tab.frames = [{ ...tab.frames[0], path: [] }]));
  }

  async up(): Promise<void> {
    const tab = this.tab;
    if (tab.frame.path.length > 0) {
      const left = tab.frame.path[tab.frame.path.length - 1];
      await this.navigate((t) => void t.frame.path.pop(), left);
    } else if (tab.frames.length > 1) {
      const left = tab.frame.title;
      await this.navigate((t) => void t.frames.pop(), left);
    }
  }

  async enter(row: Row): Promise<void> {
    if (row.up) return this.up();
    if (row.isDir) return this.navigate((tab) => void tab.frame.path.push(row.name));
    if (isArchiveName(row.name)) return this.enterArchive(row.name);
    await this.owner.openFile(row);
  }

  // An archive of the current folder becomes a new frame at its root; one that cannot be read, or whose
  // password question is closed, leaves the panel where it was. Only the core reads .dvx archives, so
  // they open only from a folder of a desktop drive.
  async enterArchive(name: string): Promise<void> {
    const isDvx = extOf(name) === 'dvx';
    if (isDvx && !isDesktopDrive(this.tab.frame.vfs)) {
      this.owner.toast(translateText('.dvx archives can only be opened by the desktop app, from a real drive.'), 'error');
      return;
    }
    await this.navigate(async (tab) => {
      const { vfs, path } = tab.frame;
      const at = [...path, name];
      const archive = isDvx && isDesktopDrive(vfs) ? await DvxFs.open(vfs, at, (retry) => this.owner.askPassword(name, retry)) : await openZipFile(vfs, at);
      tab.frames.push({ vfs: archive, path: [], title: name });
    });
  }

  async histMove(delta: -1 | 1): Promise<void> {
    const place = stepHistory(this.tab, delta);
    if (!place) return;
    await this.navigate((t) => void (t.frames = cloneFrames(place)), undefined, false);
  }

  async sortBy(key: SortKey): Promise<void> {
    chooseSort(this.tab, key);
    await this.reload();
  }

  newTab(): void {
    this.tabs.splice(this.ti + 1, 0, duplicateTab(this.tab));
    this.ti++;
    this.relistAndReport();
  }

  closeTab(): void {
    if (this.tabs.length === 1) {
      this.owner.toast(translateText('The last tab cannot be closed.'), 'info');
      return;
    }
    this.tabs.splice(this.ti, 1);
    this.ti = Math.min(this.ti, this.tabs.length - 1);
    this.relistAndReport();
  }

  switchTab(delta: -1 | 1): void {
    if (this.tabs.length === 1) return;
    this.ti = (this.ti + delta + this.tabs.length) % this.tabs.length;
    this.relistAndReport();
  }

  selectTab(index: number): void {
    this.ti = index;
    this.relistAndReport();
  }

  private relistAndReport(): void {
    this.reload()
      .catch((error: unknown) => this.owner.toast(errorText(error), 'error'))
      .finally(() => this.owner.changed());
  }

  // Re-lists the current folder and keeps the cursor on the focus name, else on the entry it is on when the
  // listing comes (keys may have moved it meanwhile).
  async reload(focus?: string): Promise<void> {
    const seq = ++this.seq;
    const tab = this.tab;
    const listing = await tab.frame.vfs.list(tab.frame.path);
    if (seq !== this.seq) return;
    showListing(tab, listing, this.owner.showHidden(), nameToKeep(tab, focus), focus !== undefined);
    this.owner.render();
  }
}

// Two panels exchange their tab lists and current tabs; the caller re-lists both.
export function swapTabs(a: PanelNavigation, b: PanelNavigation): void {
  [a.tabs, b.tabs] = [b.tabs, a.tabs];
  [a.ti, b.ti] = [b.ti, a.ti];
}
