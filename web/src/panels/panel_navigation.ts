// Tabs and moving from place to place. Every move is one navigation step: on failure the tab is put
// back where it was and the reason shown; only the newest re-listing of a panel is applied.

import type { FsEntry, Vfs } from '../fs/vfs';
import { errorText } from '../ui/errors';
import { translateText } from '../ui/translate';
import { cloneFrames, PanelTab, type PanelFrame } from './panel_tab';
import type { PanelHost } from './panel_host';
import type { Row } from './rows';

export type FrameChange = (tab: PanelTab) => void | Promise<void>;

export abstract class PanelNavigation {
  tabs: PanelTab[] = [];
  ti = 0;
  seq = 0;

  constructor(readonly host: PanelHost<PanelNavigation>) {}

  get tab(): PanelTab {
    return this.tabs[this.ti];
  }

  get loc() {
    return this.tab.loc;
  }

  abstract build(listing: readonly FsEntry[]): Row[];
  abstract render(): void;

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
      tab.sel.clear();
      tab.quick = '';
      tab.dirSizes.clear();
      await this.reload(focus);
      if (record) tab.pushHistory();
    } catch (error) {
      tab.frames = kept;
      this.host.toast(errorText(error), 'error');
      await this.reload().catch(() => {});
    } finally {
      this.host.changed();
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
    await this.host.openFile(this, row);
  }

  async histMove(delta: -1 | 1): Promise<void> {
    const tab = this.tab;
    const target = tab.hpos + delta;
    if (target < 0 || target >= tab.hist.length) return;
    tab.hpos = target;
    const place = tab.hist[target];
    await this.navigate((t) => void (t.frames = cloneFrames(place)), undefined, false);
  }

  history(): PanelFrame[][] {
    return this.tab.hist;
  }

  newTab(): void {
    const current = this.tab;
    const tab = new PanelTab(current.frames);
    tab.sortKey = current.sortKey;
    tab.asc = current.asc;
    this.tabs.splice(this.ti + 1, 0, tab);
    this.ti++;
    this.relistAndReport();
  }

  closeTab(): void {
    if (this.tabs.length === 1) {
      this.host.toast(translateText('The last tab cannot be closed.'), 'info');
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
      .catch((error: unknown) => this.host.toast(errorText(error), 'error'))
      .finally(() => this.host.changed());
  }

  // Re-lists the current folder and keeps the cursor on the focus name, else on the entry it was on.
  async reload(focus?: string): Promise<void> {
    const seq = ++this.seq;
    const tab = this.tab;
    const current = tab.entries[tab.cursor];
    const keep = focus ?? (current && !current.up ? current.name : undefined);
    const listing = await tab.frame.vfs.list(tab.frame.path);
    if (seq !== this.seq) return;
    tab.entries = this.build(listing);
    const names = new Set(tab.entries.map((e) => e.name));
    for (const name of tab.sel) if (!names.has(name)) tab.sel.delete(name);
    const found = keep === undefined ? -1 : tab.entries.findIndex((e) => !e.up && e.name === keep);
    if (found >= 0) tab.cursor = found;
    else if (focus !== undefined) tab.cursor = Math.max(0, Math.min(tab.cursor, tab.entries.length - 1));
    else tab.cursor = tab.entries[0]?.up && tab.entries.length > 1 ? 1 : 0;
    this.render();
  }
}
