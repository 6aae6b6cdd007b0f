// The page's one application object: owns the two panels, the command table, the key map and the
// state of the features, builds the layout, brings the panels up and shows toasts. Command rows and
// features see it only as an AppContext; the panels see it as their PanelHost.

import { askPassword, listingJob } from '../archive/archive_questions';
import { OpenArchives } from '../archive/open_archives';
import { blinkCaret, restCaretsWhenIdle } from '../ui/caret_blink';
import { CommandLine } from '../cmdline/command_line';
import { keepFocusIn } from '../cmdline/composed_input';
import { onPaste } from '../cmdline/paste';
import { bindCommands, type CommandDef } from '../commands/command';
import type { AppContext } from '../commands/context';
import { commandTable } from '../commands/table';
import { openFile } from '../commands/viewing';
import { isDesktop } from '../fs/core_calls';
import type { ListingJob } from '../fs/dvx_fs';
import { initMounts, initialMount, homeLocation, openMount, storageWarning } from '../fs/mounts';
import { restoredWrites } from '../fs/restored_writes';
import { FileClip } from '../ops/file_clip';
import { OpRunner } from '../ops/op_runner';
import { relistChangedDrives } from '../panels/changed_drives';
import { DrivePicker } from '../panels/drive_picker';
import { HiddenFiles } from '../panels/hidden_files';
import { PanelPlaces } from '../panels/panel_places';
import { refreshPanels } from '../panels/refresh_panels';
import type { PanelHost, ToastKind } from '../panels/panel_host';
import { PanelView } from '../panels/panel_view';
import { RenameMemory } from '../rename/rename_memory';
import type { Row } from '../panels/rows';
import { Hotlist } from '../pickers/hotlist';
import { buildFnBar } from '../menus/fn_bar';
import { buildMenuBar, openMenu } from '../menus/menu_bar';
import { shellBridge } from '../shell/bridge';
import { keepPageShown } from '../skins/hidden_page';
import { Skins } from '../skins/skins';
import { TypeAhead } from '../tools/type_ahead';
import { listenNativeDrops } from '../transfers/native_drops';
import { acceptPageDrops } from '../transfers/page_drops';
import { seed } from '../transfers/seed';
import { createEl } from '../ui/dom';
import { errorText, isCancel } from '../ui/errors';
import { storedSettings } from '../ui/settings';
import { translateText } from '../ui/translate';
import { Zoom } from '../ui/zoom';
import { holdKeys } from '../ui/keys_wait';
import { KeysSinceShown } from '../ui/keys_since_shown';
import { isHandedOn } from '../ui/typed_ahead';
import { KeyBindings } from '../menus/key_bindings';
import { HeldKeys } from './held_keys';
import { handleKey, keysHeldElsewhere, type KeyTarget } from './keyboard';
import { buildLayout } from './layout';
import { registerServiceWorker } from './service_worker';
import { Toast } from './toast';
import { guardClosing } from './close_guard';

export class App implements AppContext, PanelHost<PanelView>, KeyTarget {
  readonly left: PanelView;
  readonly right: PanelView;
  active: PanelView;
  readonly commands: CommandDef[];
  readonly cmdById: Map<string, CommandDef>;
  readonly settings = storedSettings;
  readonly keyBindings: KeyBindings;
  readonly panelPlaces: PanelPlaces;
  readonly hiddenFiles = new HiddenFiles(this.settings);
  readonly typeAhead = new TypeAhead();
  readonly drivePicker = new DrivePicker();
  readonly skins = new Skins(this.settings);
  readonly zoom = new Zoom(this.settings, shellBridge);
  private readonly toastBox = new Toast();
  private readonly openArchives = new OpenArchives();
  private readonly menuBar = createEl('div', { cls: 'topmenu' });
  private readonly fnBar = createEl('div', { cls: 'fnbar' });
  readonly ops = new OpRunner((text, kind) => this.toast(text, kind));
  readonly clip = new FileClip();
  readonly hotlist = new Hotlist(this.settings);
  readonly cmdline = new CommandLine(
    this.settings,
    () => (this.active.navigation.tabs.length > 0 ? { quick: this.typeAhead.quickMode, path: this.active.promptPath() } : null),
    { deliver: (text) => this.typeComposed(text) },
  );
  readonly renames = new RenameMemory(this.settings);
  private readonly heldKeys = new HeldKeys({
    page: (event) => handleKey(this, event),
    pageHasKeyboard: () => !keysHeldElsewhere(),
    keysTaken: () => keysHeldElsewhere() || this.busy(),
  });
  // the last listing the program put in a panel on its own (its drive went or changed), from when it is shown
  private programMove: KeysSinceShown | null = null;

  constructor(readonly root: HTMLElement) {
    this.left = new PanelView('left', this);
    this.right = new PanelView('right', this);
    this.active = this.left;
    this.panelPlaces = new PanelPlaces(this.settings, this.left, this.right);
    // upload and download exist only in a browser
    this.commands = bindCommands(commandTable.filter((row) => !(row.browserOnly && isDesktop())), this);
    this.cmdById = new Map(this.commands.map((c) => [c.id, c]));
    this.keyBindings = new KeyBindings(this.commands, this.settings, () => this.showFnKeys());
  }

  commandFor(combo: string): string | undefined {
    return this.keyBindings.commandFor(combo);
  }

  async exec(id: string): Promise<void> {
    const command = this.cmdById.get(id);
    if (!command) return;
    try {
      await command.run();
    } catch (error) {
      if (isCancel(error)) return;
      this.toast(errorText(error), 'error');
    }
  }

  async start(): Promise<void> {
    // Until the panels show their rows, which is once keys reach them, keys are held (a question the start
    // asks, such as a password, takes its own).
    const started = holdKeys();
    const onKey = (event: KeyboardEvent) => {
      if (isHandedOn(event) || !this.heldKeys.hold(event)) void handleKey(this, event);
    };
    document.addEventListener('keydown', onKey, true);
    let firstRun: boolean;
    try {
      firstRun = await this.bringUp();
    } catch (error) {
      // a page that did not start has no panels for keys to act on
      document.removeEventListener('keydown', onKey, true);
      this.heldKeys.stop();
      throw error;
    } finally {
      started();
    }
    if (isDesktop()) void listenNativeDrops(this);
    else acceptPageDrops(this);
    const warning = storageWarning();
    if (warning) this.toast(warning, 'error');
    else if (firstRun) this.toast(translateText('Welcome to Quorvastile! F1 = help, F9 = menu, Alt+F1 = drives, type D: or cd to move around.'));
    // Writes a crash cut off were undone, or left as they are with their old content kept: the user's last save
    // of those files did not happen.
    void restoredWrites().then(({ lines, shown }) => {
      if (lines.length === 0) return;
      this.toast(lines.join('  ·  '), 'error');
      shown();
    });
    registerServiceWorker();
  }

  // Builds the layout and lists the panels; answers whether this is the program's first run.
  private async bringUp(): Promise<boolean> {
    this.root.classList.add('starting');
    this.skins.setSkin(this.skins.currentSkin().id);
    this.zoom.init();
    const exec = (id: string) => this.exec(id);
    buildLayout({
      root: this.root,
      panels: [this.left.el, this.right.el],
      toast: this.toastBox.el,
      cmdline: this.cmdline.el,
      menuBar: this.menuBar,
      fnBar: this.fnBar,
      exec,
      has: (id) => this.cmdById.has(id),
      skins: this.skins,
      zoom: this.zoom,
    });
    keepPageShown(this.skins, (text, kind) => this.toast(text, kind));
    buildMenuBar(this.menuBar, (index) => void openMenu(this, index));
    this.showFnKeys();
    // A new skin may change the font size and the row height.
    this.skins.onSkinChange(() => {
      this.left.relayout();
      this.right.relayout();
    });
    await initMounts();
    relistChangedDrives([this.left.navigation, this.right.navigation], () => (this.programMove = new KeysSinceShown()));
    const startMount = initialMount();
    const startVfs = await openMount(startMount);
    const home = homeLocation();
    const startPath = home && home.mountId === startMount.id ? home.path : [];
    const back = this.panelPlaces.takeReturn();
    const stored = this.panelPlaces.stored();
    const onSandbox = startMount.kind === 'sandbox';
    const firstRun = this.settings.get<boolean>('seeded', false) !== true && (onSandbox || !stored);
    // never into a sandbox that already holds something
    if (firstRun && onSandbox && (await startVfs.list([])).length === 0) await seed(startVfs);
    this.settings.set('seeded', true);
    await this.panelPlaces.restore(this.left, stored?.left, startVfs, startPath);
    await this.panelPlaces.restore(this.right, stored?.right, startVfs, startPath);
    if (firstRun && onSandbox && !stored?.right) await this.right.navigation.goInCurrent(['Documents']).catch(() => {});
    if (back) {
      await this.panelPlaces.reenter(this.left, back.left);
      await this.panelPlaces.reenter(this.right, back.right);
    }
    this.active = back?.active === 'right' ? this.right : this.left;
    this.left.setActive(this.active === this.left);
    this.right.setActive(this.active === this.right);
    window.addEventListener('resize', () => {
      this.left.relayout();
      this.right.relayout();
    });
    window.addEventListener('pagehide', () => this.panelPlaces.unload());
    guardClosing();
    this.cmdline.update();
    blinkCaret(this.cmdline.el);
    restCaretsWhenIdle();
    document.addEventListener('paste', (event) => onPaste(this, event));
    keepFocusIn(this.root, this.cmdline.input);
    this.cmdline.input.focus({ preventScroll: true });
    this.root.classList.remove('starting');
    return firstRun;
  }

  // The function-key bar shows what each key does in the key map in use.
  private showFnKeys(): void {
    buildFnBar(this.fnBar, (id) => this.exec(id), this.keyBindings);
  }

  other(): PanelView {
    return this.active === this.left ? this.right : this.left;
  }

  activate(panel: PanelView): void {
    if (panel === this.active) return;
    this.active = panel;
    this.left.setActive(panel === this.left);
    this.right.setActive(panel === this.right);
    this.cmdline.update();
  }

  showHidden(): boolean {
    return this.hiddenFiles.shown;
  }

  changed(): void {
    this.panelPlaces.persistPanels();
    this.openArchives.update([this.left.navigation, this.right.navigation]);
    this.cmdline.update();
  }

  refreshBoth(): Promise<void> {
    return refreshPanels([this.left.navigation, this.right.navigation], (text) => this.toast(text, 'error'));
  }

  toast(text: string, kind: ToastKind = 'info'): void {
    this.toastBox.show(text, kind);
  }

  openFile(panel: PanelView, row: Row): Promise<void> {
    return openFile(this, panel, row);
  }

  askPassword(archiveName: string, retry: boolean): Promise<string | null> {
    return askPassword(archiveName, retry);
  }

  listingJob<T>(archiveName: string, work: (job: ListingJob) => Promise<T>): Promise<T> {
    return listingJob(this.ops, archiveName, work);
  }

  // In type-ahead mode the active panel's search takes it; else the command line.
  typeChar(c: string): boolean {
    if (!this.typeAhead.type(this.active, c)) this.cmdline.append(c);
    return true;
  }

  // Composed text goes where typed characters go, and is dropped when keys would be.
  private typeComposed(text: string): void {
    if (!keysHeldElsewhere() && !this.busy()) this.typeChar(text);
  }

  lineHoldsText(): boolean {
    return !this.cmdline.empty;
  }

  busy(): boolean {
    return this.ops.busy;
  }

  busyKey(combo: string): void {
    this.ops.busyKey(combo);
  }

  pressedBeforeMove(event: KeyboardEvent): boolean {
    return this.programMove !== null && !this.programMove.takesDown(event);
  }
}
