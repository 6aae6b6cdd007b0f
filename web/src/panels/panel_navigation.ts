// Tabs and moving from place to place. Every move is one navigation step: the new place is listed first,
// and the tab's place, rows and cursor change together when its listing is shown; until then the tab
// shows, and every command reads, the place it was in. On failure the tab stays where it was and the
// reason is shown. Of the moves of one tab only the newest is shown, and of its re-listings only the newest
// while the tab stays in place. No drawing here: the panel that holds the navigation draws when a listing
// has been applied.

import { isDesktopDrive } from '../fs/dvx_calls';
import { DvxFs, type ListingJob } from '../fs/dvx_fs';
import { listPlace, type Listed, type Vfs } from '../fs/vfs';
import { isArchiveName } from '../fs/zip_names';
import { openZipFile } from '../fs/zip_open';
import { errorText } from '../ui/errors';
import { extOf } from '../ui/format';
import { translateText } from '../ui/translate';
import { chooseSort, cloneFrames, duplicateTab, leavePlace, moveTo, PanelTab, pushHistory, rememberLeftCursor, rowToKeep, showListing, stepHistory, type PanelFrame } from './panel_tab';
import type { ToastKind } from './panel_host';
import type { Row, SortKey } from './rows';

// The frames of the place to go to, made from a copy of the tab's frames, which it may edit. `left` fires when
// a newer move of the tab starts: what this one still does is then for a place the tab will not show.
export type FrameChange = (frames: PanelFrame[], left: AbortSignal) => PanelFrame[] | Promise<PanelFrame[]>;

// What navigation needs of the panel that holds it.
export interface NavigationOwner {
  showHidden(): boolean;
  toast(text: string, kind: ToastKind): void;
  changed(): void;
  openFile(row: Row): void | Promise<void>;
  // the password of an archive being opened; null when the user closes the question
  askPassword(archiveName: string, retry: boolean): Promise<string | null>;
  // runs a listing of an archive being opened as a job the user sees and can cancel
  listingJob<T>(archiveName: string, work: (job: ListingJob) => Promise<T>): Promise<T>;
  // draws the current tab after a listing was applied, the cursor row in view
  showListing(): void;
}

export class PanelNavigation {
  tabs: PanelTab[] = [];
  ti = 0;

  constructor(private readonly owner: NavigationOwner) {}

  get tab(): PanelTab {
    return this.tabs[this.ti];
  }

  // One tab at that place, shown once it is listed (by `listed` when the caller already asked), the cursor on
  // `focus` when it is there.
  async init(vfs: Vfs, path: string[] = [], focus?: string, listed?: Promise<Listed>): Promise<void> {
    const tab = new PanelTab([{ vfs, path: [...path], title: '' }]);
    const listing = await (listed ?? listPlace(vfs, tab.frame.path));
    tab.listed = listing.folder;
    showListing(tab, listing.entries, this.owner.showHidden(), focus, false);
    this.tabs = [tab];
    this.ti = 0;
    this.owner.showListing();
  }

  // `from` is the place the change starts from: the one the tab shows, or for a move relative to where the tab
  // goes (up, root), the place of the move under way.
  async navigate(change: FrameChange, focus?: string, record = true, from: readonly PanelFrame[] = this.tab.frames): Promise<void> {
    const tab = this.tab;
    const turn = tab.turns.startMove();
    const left = tab.turns.leftSignal();
    try {
      const frames = await change(cloneFrames(from), left);
      tab.turns.headsFor(turn, frames);
      const { vfs, path } = frames[frames.length - 1];
      const listing = await listPlace(vfs, path);
      if (!tab.turns.isNewestMove(turn)) return;
      tab.turns.ended(turn, true);
      moveTo(tab, frames, listing, this.owner.showHidden(), focus);
      if (record) pushHistory(tab);
      this.shown(tab);
    } catch (error) {
      if (!tab.turns.isNewestMove(turn)) return;
      tab.turns.ended(turn, false);
      this.owner.toast(errorText(error), 'error');
      leavePlace(tab);
      if (tab === this.tab) await this.reload().catch(() => {});
    } finally {
      this.owner.changed();
    }
  }

  // Where the tab goes: the place of the move under way, else the place shown.
  private ahead(): readonly PanelFrame[] {
    return this.tab.turns.ahead() ?? this.tab.frames;
  }

  goFrames(frames: readonly PanelFrame[], focus?: string): Promise<void> {
    return this.navigate(() => cloneFrames(frames), focus);
  }

  goPath(path: readonly string[], focus?: string): Promise<void> {
    return this.navigate((frames) => [{ ...frames[0], path: [...path] }], focus, true, this.ahead());
  }

  goInCurrent(path: readonly string[], focus?: string): Promise<void> {
    return this.navigate((frames) => withLastPath(frames, () => [...path]), focus);
  }

  goMount(vfs: Vfs, path: readonly string[] = [], focus?: string): Promise<void> {
    return this.navigate(() => [{ vfs, path: [...path], title: '' }], focus);
  }

  root(): Promise<void> {
    return this.navigate((frames) => [{ ...frames[0], path: [] }], undefined, true, this.ahead());
  }

  // Up from where the tab goes, so that keys pressed faster than folders are listed each go one level up.
  async up(): Promise<void> {
    const from = this.ahead();
    const last = from[from.length - 1];
    if (last.path.length > 0) {
      const left = last.path[last.path.length - 1];
      await this.navigate((frames) => withLastPath(frames, (path) => path.slice(0, -1)), left, true, from);
    } else if (from.length > 1) {
      await this.navigate((frames) => frames.slice(0, -1), last.title, true, from);
    }
  }

  async enter(row: Row): Promise<void> {
    if (row.up) return this.up();
    if (row.isDir) return this.navigate((frames) => withLastPath(frames, (path) => [...path, row.name]));
    if (isArchiveName(row.name)) return this.enterArchive(row.name);
    await this.owner.openFile(row);
  }

  // An archive of the current folder becomes a new frame at its root, the cursor on `focus` when it is
  // there; one that cannot be read, or whose password question is closed, leaves the panel where it was.
  // Only the core reads .dvx archives, so they open only from a folder of a desktop drive.
  async enterArchive(name: string, focus?: string): Promise<void> {
    const isDvx = extOf(name) === 'dvx';
    if (isDvx && !isDesktopDrive(this.tab.frame.vfs)) {
      this.owner.toast(translateText('.dvx archives can only be opened by the desktop app, from a real drive.'), 'error');
      return;
    }
    // the folder the zip lies in, as this listing of it showed it: its writes back go only there
    const listed = this.tab.listed;
    await this.navigate(async (frames, left) => {
      const { vfs, path } = frames[frames.length - 1];
      const at = [...path, name];
      const steps = { left, listing: <T>(work: (job: ListingJob) => Promise<T>) => this.owner.listingJob(name, work) };
      const archive = isDvx && isDesktopDrive(vfs) ? await DvxFs.open(vfs, at, (retry) => this.owner.askPassword(name, retry), steps) : await openZipFile(vfs, at, listed);
      return [...frames, { vfs: archive, path: [], title: name }];
    }, focus);
  }

  async histMove(delta: -1 | 1): Promise<void> {
    const tab = this.tab;
    rememberLeftCursor(tab);
    const place = stepHistory(tab, delta);
    if (!place) return;
    await this.navigate(() => cloneFrames(place), tab.cursorLeftAt(place), false);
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

  // Re-lists the current folder and keeps the cursor on the focus name, else on the row it is on when the
  // listing comes, ".." included (keys may have moved it meanwhile).
  async reload(focus?: string): Promise<void> {
    (await this.relist(focus))();
  }

  // Lists the tab's place again and answers what shows that listing, which does nothing once a newer
  // re-listing of the tab has begun: a caller may list several panels and draw them together.
  async relist(focus?: string): Promise<() => void> {
    const tab = this.tab;
    const turn = tab.turns.startRelist();
    const listing = await listPlace(tab.frame.vfs, tab.frame.path);
    return () => {
      if (!tab.turns.isCurrentRelist(turn)) return;
      tab.listed = listing.folder;
      showListing(tab, listing.entries, this.owner.showHidden(), rowToKeep(tab, focus), focus !== undefined);
      this.shown(tab);
    };
  }

  // A tab that is not shown (another tab is current, or the panels swapped their tabs) is drawn when it is.
  private shown(tab: PanelTab): void {
    if (tab === this.tab) this.owner.showListing();
  }
}

// The frames with the last one's path replaced.
function withLastPath(frames: PanelFrame[], path: (old: string[]) => string[]): PanelFrame[] {
  const last = frames[frames.length - 1];
  last.path = path(last.path);
  return frames;
}

// Two panels exchange their tab lists and current tabs; the caller re-lists both.
export function swapTabs(a: PanelNavigation, b: PanelNavigation): void {
  [a.tabs, b.tabs] = [b.tabs, a.tabs];
  [a.ti, b.ti] = [b.ti, a.ti];
}
