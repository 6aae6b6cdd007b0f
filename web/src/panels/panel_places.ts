// Where the panels are, kept across runs in the setting "panels": the first frame of each panel's
// current tab, and the entry its cursor is on there (inside an archive, the archive file). Stored on every
// navigation, before a language switch, on quit and on page unload.

import { openMountById } from '../fs/mounts';
import type { Vfs } from '../fs/vfs';
import type { PanelView } from './panel_view';
import type { Settings } from '../ui/settings';

interface StoredPanel {
  mount: string;
  path: string[];
  cursor?: string;
}

type StoredPanels = Partial<Record<'left' | 'right', StoredPanel>>;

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

  // A stored drive that is gone gives way to the start folder, a stored folder that cannot be shown
  // to the start drive's root.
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
    try {
      await panel.navigation.init(vfs, path, cursor);
    } catch {
      await panel.navigation.init(startVfs, []);
    }
  }
}
