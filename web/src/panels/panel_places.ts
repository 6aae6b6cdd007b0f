// Where the panels are, kept across runs in the setting "panels": the first frame of each panel's
// current tab. Stored on every navigation, before a language switch, on quit and on page unload.

import { openMountById } from '../fs/mounts';
import type { Vfs } from '../fs/vfs';
import type { PanelView } from './panel_view';
import type { Settings } from '../ui/settings';

interface StoredPanel {
  mount: string;
  path: string[];
}

type StoredPanels = Partial<Record<'left' | 'right', StoredPanel>>;

function placeOf(panel: PanelView): StoredPanel | undefined {
  const first = panel.navigation.tabs.length ? panel.tab.frames[0] : undefined;
  return first && { mount: first.vfs.id, path: [...first.path] };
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
    const storedVfs = stored && typeof stored.mount === 'string' ? await openMountById(stored.mount) : null;
    if (storedVfs && Array.isArray(stored!.path)) {
      vfs = storedVfs;
      path = stored!.path;
    }
    try {
      await panel.navigation.init(vfs, path);
    } catch {
      await panel.navigation.init(startVfs, []);
    }
  }
}
