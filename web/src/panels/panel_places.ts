// Where the panels are, kept across runs in the setting "panels": the first frame of each panel's
// current tab, and the entry its cursor is on there (inside an archive, the archive file). Stored on every
// navigation, on quit and on page unload. Before the reload of a language switch it also keeps the archives
// the panel is inside, the folder and cursor there, and the active panel: the page comes back as it was.

import { openMountById } from '../fs/mounts';
import { listPlace, type Listed, type Vfs } from '../fs/vfs';
import type { PanelView } from './panel_view';
import type { Settings } from '../ui/settings';

type Side = 'left' | 'right';

// An archive entered from the frame before it, and the folder shown inside it.
interface StoredArchive {
  archive: string;
  path: string[];
}

interface StoredPanel {
  mount: string;
  path: string[];
  cursor?: string;
  // only for the reload of a language switch: the archives the panel is inside, and its cursor there
  inside?: StoredArchive[];
  insideCursor?: string;
}

type StoredPanels = Partial<Record<Side, StoredPanel>> & { active?: Side };

// What the reload of a language switch restores beyond the stored places.
export interface ReturnAfterReload {
  active: Side;
  left?: StoredPanel;
  right?: StoredPanel;
}

// How long the start waits for the listing of a stored place: a drive that does not answer (a network mount
// whose server is gone) must not hold the page's start, only cost the panel its stored place.
const STORED_PLACE_PATIENCE_MS = 5000;

// Whether `listing` settles within the patience; a listing that fails counts as answered.
function answersInTime(listing: Promise<Listed>): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const silent = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), STORED_PLACE_PATIENCE_MS);
  });
  const answered = listing.then(
    () => true,
    () => true,
  );
  return Promise.race([answered, silent]).finally(() => clearTimeout(timer));
}

function placeOf(panel: PanelView): StoredPanel | undefined {
  if (panel.navigation.tabs.length === 0) return undefined;
  const [first, archive] = panel.tab.frames;
  const stored: StoredPanel = { mount: first.vfs.id, path: [...first.path] };
  const cursor = archive ? archive.title : panel.current()?.name;
  if (cursor !== undefined) stored.cursor = cursor;
  return stored;
}

// The place with the archives the panel is inside, where it is inside one.
function fullPlaceOf(panel: PanelView): StoredPanel | undefined {
  const stored = placeOf(panel);
  const inner = panel.navigation.tabs.length > 0 ? panel.tab.frames.slice(1) : [];
  if (!stored || inner.length === 0) return stored;
  const cursor = panel.current()?.name;
  return { ...stored, inside: inner.map((frame) => ({ archive: frame.title, path: [...frame.path] })), ...(cursor !== undefined ? { insideCursor: cursor } : {}) };
}

const isNames = (value: unknown): value is string[] => Array.isArray(value) && value.every((name) => typeof name === 'string');

export class PanelPlaces {
  // A settings reset, and a language switch, reload the page without storing the panels again.
  private storeOnUnload = true;

  constructor(
    private readonly settings: Settings,
    private readonly left: PanelView,
    private readonly right: PanelView,
  ) {}

  stored(): StoredPanels | null {
    return this.settings.get<StoredPanels | null>('panels', null);
  }

  persistPanels(): void {
    this.settings.set('panels', { left: placeOf(this.left), right: placeOf(this.right) });
  }

  // Before the reload of a language switch; the unload that follows must not store the places alone.
  persistForReload(active: PanelView): void {
    const panels: StoredPanels = { left: fullPlaceOf(this.left), right: fullPlaceOf(this.right), active: active === this.right ? 'right' : 'left' };
    this.settings.set('panels', panels);
    this.storeOnUnload = false;
  }

  // Once, at start: what a language switch kept beyond the places; the setting keeps the places alone.
  takeReturn(): ReturnAfterReload | null {
    const stored = this.stored();
    if (!stored || (stored.active !== 'left' && stored.active !== 'right')) return null;
    const strip = (panel: StoredPanel | undefined) => panel && { mount: panel.mount, path: panel.path, ...(panel.cursor !== undefined ? { cursor: panel.cursor } : {}) };
    this.settings.set('panels', { left: strip(stored.left), right: strip(stored.right) });
    return { active: stored.active, left: stored.left, right: stored.right };
  }

  // Back into the archives a panel was inside; stops where one cannot be entered (the panel says why).
  async reenter(panel: PanelView, stored: StoredPanel | undefined): Promise<void> {
    const inside = stored?.inside;
    if (!Array.isArray(inside)) return;
    for (const [index, frame] of inside.entries()) {
      if (typeof frame?.archive !== 'string' || !isNames(frame.path)) return;
      const cursor = index === inside.length - 1 && typeof stored!.insideCursor === 'string' ? stored!.insideCursor : undefined;
      const depth = panel.tab.frames.length;
      await panel.navigation.enterArchive(frame.archive, frame.path.length === 0 ? cursor : undefined);
      if (panel.tab.frames.length !== depth + 1) return;
      if (frame.path.length > 0) await panel.navigation.goInCurrent(frame.path, cursor);
    }
  }

  skipOnUnload(): void {
    this.storeOnUnload = false;
  }

  unload(): void {
    if (this.storeOnUnload) this.persistPanels();
  }

  // A stored drive that is gone gives way to the start folder; a folder that cannot be shown, or whose drive does
  // not answer in time, to the start drive's root.
  async restore(panel: PanelView, stored: StoredPanel | undefined, startVfs: Vfs, startPath: string[]): Promise<void> {
    let vfs = startVfs;
    let path = startPath;
    let cursor: string | undefined;
    const storedVfs = stored && typeof stored.mount === 'string' ? await openMountById(stored.mount) : null;
    if (storedVfs && Array.isArray(stored!.path)) {
      vfs = storedVfs;
      path = stored!.path;
      if (typeof stored!.cursor === 'string') cursor = stored!.cursor;
    }
    const listing = listPlace(vfs, path);
    try {
      if (await answersInTime(listing)) return await panel.navigation.init(vfs, path, cursor, listing);
    } catch {
      // the place cannot be shown: the start drive's root is shown instead
    }
    await panel.navigation.init(startVfs, []);
  }
}
