// The page's one application object: owns the two panels, the command table and the key map, builds
// the layout, brings the panels up, shows toasts, and stores where the panels are.

import { openMountById, initMounts, initialMount, homeLocation, openMount, storageWarning } from '../fs/mounts';
import type { Vfs } from '../fs/vfs';
import { PanelView } from '../panels/panel_view';
import type { Row } from '../panels/rows';
import type { ToastKind } from '../panels/panel_host';
import { errorText } from '../ui/errors';
import { getSetting, setSetting } from '../ui/settings';
import { translateText } from '../ui/translate';
import { infoBox } from './about';
import { pickDrive } from './drive_picker';
import { buildCommands, type CommandDef } from './command_table';
import { Keymap, type ComboLists } from './keys';
import { handleKey } from './keyboard';
import { buildLayout, type Layout } from './layout';

interface StoredPanel {
  mount: string;
  path: string[];
}

type StoredPanels = Partial<Record<'left' | 'right', StoredPanel>>;

const TOAST_MS = { info: 3500, error: 7000 } as const;

export class App {
  readonly left: PanelView;
  readonly right: PanelView;
  active: PanelView;
  keymap!: Keymap;
  readonly commands: CommandDef[];
  readonly cmdById: Map<string, CommandDef>;
  hidden = getSetting<boolean>('showHidden', false) === true;
  // The folder a panel showed on each drive when the drive picker took it elsewhere.
  readonly lastPath = new Map<string, string[]>();
  quickMode = false;
  private layout: Layout | null = null;
  private toastTimer: ReturnType<typeof setTimeout> | undefined;
  // A settings reset reloads the page without storing the panels again.
  keepPanelsOnUnload = true;

  constructor(readonly root: HTMLElement) {
    this.left = new PanelView('left', this);
    this.right = new PanelView('right', this);
    this.active = this.left;
    this.commands = buildCommands(this);
    this.cmdById = new Map(this.commands.map((c) => [c.id, c]));
    this.rebuildKeymap();
  }

  rebuildKeymap(): void {
    const defaults: ComboLists = Object.fromEntries(this.commands.map((c) => [c.id, c.keys]));
    const overrides = getSetting<ComboLists>('keymap', {}) ?? {};
    this.keymap = new Keymap(defaults, typeof overrides === 'object' ? overrides : {});
  }

  commandFor(combo: string): string | undefined {
    return this.keymap.commandFor(combo);
  }

  async exec(id: string): Promise<void> {
    const command = this.cmdById.get(id);
    if (!command) return;
    try {
      await command.run();
    } catch (error) {
      if (error instanceof Error && error.name === 'CancelError') return;
      this.toast(errorText(error), 'error');
    }
  }

  async start(): Promise<void> {
    this.layout = buildLayout(this);
    this.root.replaceChildren(...this.layout.parts);
    await initMounts();
    const startMount = initialMount();
    const startVfs = await openMount(startMount);
    const home = homeLocation();
    const startPath = home && home.mountId === startMount.id ? home.path : [];
    const stored = getSetting<StoredPanels | null>('panels', null);
    const firstRun = getSetting<boolean>('seeded', false) !== true && (startMount.kind === 'sandbox' || !stored);
    setSetting('seeded', true);
    await this.restorePanel(this.left, stored?.left, startVfs, startPath);
    await this.restorePanel(this.right, stored?.right, startVfs, startPath);
    this.active = this.left;
    this.left.setActive(true);
    this.right.setActive(false);
    document.addEventListener('keydown', (event) => handleKey(this, event), true);
    window.addEventListener('resize', () => {
      this.left.relayout();
      this.right.relayout();
    });
    window.addEventListener('pagehide', () => {
      if (this.keepPanelsOnUnload) this.persistPanels();
    });
    this.root.focus();
    const warning = storageWarning();
    if (warning) this.toast(warning, 'error');
    else if (firstRun) this.toast(translateText('Welcome to Quorvastile! F1 = help, F9 = menu, Alt+F1 = drives, type D: or cd to move around.'));
  }

  // A stored drive that is gone gives way to the start folder, a stored folder that cannot be shown
  // to the start drive's root.
  private async restorePanel(panel: PanelView, stored: StoredPanel | undefined, startVfs: Vfs, startPath: string[]): Promise<void> {
    let vfs = startVfs;
    let path = startPath;
    const storedVfs = stored && typeof stored.mount === 'string' ? await openMountById(stored.mount) : null;
    if (storedVfs && Array.isArray(stored!.path)) {
      vfs = storedVfs;
      path = stored!.path;
    }
    try {
      await panel.init(vfs, path);
    } catch {
      await panel.init(startVfs, []);
    }
  }

  other(): PanelView {
    return this.active === this.left ? this.right : this.left;
  }

  activate(panel: PanelView): void {
    if (panel === this.active) return;
    this.active = panel;
    this.left.setActive(panel === this.left);
    this.right.setActive(panel === this.right);
  }

  showHidden(): boolean {
    return this.hidden;
  }

  changed(): void {
    this.persistPanels();
  }

  persistPanels(): void {
    const where = (panel: PanelView): StoredPanel | undefined => {
      const first = panel.tabs.length ? panel.tab.frames[0] : undefined;
      return first && { mount: first.vfs.id, path: [...first.path] };
    };
    setSetting('panels', { left: where(this.left), right: where(this.right) });
  }

  toast(text: string, kind: ToastKind = 'info'): void {
    const el = this.layout?.toast;
    if (!el) return;
    el.textContent = text;
    el.className = 'toast show ' + kind;
    clearTimeout(this.toastTimer);
    this.toastTimer = setTimeout(() => el.classList.remove('show'), TOAST_MS[kind]);
  }

  // Files open with the viewer, which is not part of the page yet; Enter on a file stays where it is.
  openFile(_panel: PanelView, _row: Row): void {}

  pickDrive(panel: PanelView): Promise<void> {
    return pickDrive(panel, this.lastPath, () => this.activate(panel));
  }

  infoBox(): Promise<void> {
    return infoBox();
  }

  typeChar(c: string): boolean {
    if (!this.quickMode) return false;
    this.active.quickChar(c);
    return true;
  }

  move(delta: number): void {
    this.active.moveCursor(delta);
  }
}
