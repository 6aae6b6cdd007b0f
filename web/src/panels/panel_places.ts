// Where the panels are, kept across runs in the setting "panels": the first frame of each panel's
// current tab, and the entry its cursor is on there (inside an archive, the archive file). Stored on every
// navigation, before a language switch, on quit and on page unload.

import { openMountById } from '../fs/mounts';
import type { FsEntry, Vfs } from '../fs/vfs';
import type { PanelView } from './panel_view';
import type { Settings } from '../ui/settings';

interface StoredPanel {
  mount: string;
  path: string[];
  cursor?: string;
}

type StoredPanels = Partial<Record<'left' | 'right', StoredPanel>>;

// How long the start waits for the listing of a stored place: a drive that does not answer (a network mount
// whose server is gone) must not hold the page's start, only cost the panel its stored place.
const STORED_PLACE_PATIENCE_MS = 5000;

// Whether `listing` settles within the patience; a listing that fails counts as answered.
function answersInTime(listing: Promise<FsEntry[]>): Promise<boolean> {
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

export class PanelPlaces {
  // A settings reset reloads the page without storing the panels again.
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
    const listing = vfs.list(path);
    try {
      if (await answersInTime(listing)) return await panel.navigation.init(vfs, path, cursor, listing);
    } catch {
      // the place cannot be shown: the start drive's root is shown instead
    }
    await panel.navigation.init(startVfs, []);
  }
}
