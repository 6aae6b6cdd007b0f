// An application context for unit tests of command rows and features: two real panels, settings in a
// plain map, toasts and executed command ids recorded, and the rows of the command table run by id.

import { askPassword, listingJob } from '../../src/archive/archive_questions';
import type { ListingJob } from '../../src/fs/dvx_fs';
import { CommandLine } from '../../src/cmdline/command_line';
import { KeyBindings } from '../../src/menus/key_bindings';
import type { CommandRow } from '../../src/commands/command';
import type { AppContext } from '../../src/commands/context';
import { commandTable } from '../../src/commands/table';
import { openFile } from '../../src/commands/viewing';
import { FileClip } from '../../src/ops/file_clip';
import { OpRunner } from '../../src/ops/op_runner';
import { DrivePicker } from '../../src/panels/drive_picker';
import { HiddenFiles } from '../../src/panels/hidden_files';
import type { PanelHost, ToastKind } from '../../src/panels/panel_host';
import { PanelPlaces } from '../../src/panels/panel_places';
import { PanelView } from '../../src/panels/panel_view';
import type { Row } from '../../src/panels/rows';
import { Hotlist } from '../../src/pickers/hotlist';
import { RenameMemory } from '../../src/rename/rename_memory';
import { shellBridge } from '../../src/shell/bridge';
import { Skins } from '../../src/skins/skins';
import { TypeAhead } from '../../src/tools/type_ahead';
import type { SettingKey, Settings } from '../../src/ui/settings';
import { Zoom } from '../../src/ui/zoom';

export class MemorySettings implements Settings {
  readonly values = new Map<SettingKey, unknown>();

  get<T>(key: SettingKey, fallback: T): T | null {
    return this.values.has(key) ? (structuredClone(this.values.get(key)) as T | null) : fallback;
  }

  set(key: SettingKey, value: unknown): boolean {
    this.values.set(key, structuredClone(value));
    return true;
  }

  reset(): void {
    this.values.clear();
  }
}

export class FakeContext implements AppContext, PanelHost<PanelView> {
  readonly toasts: [string, ToastKind][] = [];
  readonly executed: string[] = [];
  readonly settings = new MemorySettings();
  readonly keyBindings: KeyBindings;
  readonly left = new PanelView('left', this);
  readonly right = new PanelView('right', this);
  active = this.left;
  readonly panelPlaces = new PanelPlaces(this.settings, this.left, this.right);
  readonly hiddenFiles = new HiddenFiles(this.settings);
  readonly typeAhead = new TypeAhead();
  readonly drivePicker = new DrivePicker();
  readonly skins = new Skins(this.settings);
  readonly zoom = new Zoom(this.settings, shellBridge);
  readonly ops = new OpRunner((text, kind) => this.toast(text, kind));
  readonly clip = new FileClip();
  readonly hotlist = new Hotlist(this.settings);
  readonly cmdline = new CommandLine(
    this.settings,
    () => (this.active.navigation.tabs.length > 0 ? { quick: this.typeAhead.quickMode, path: this.active.promptPath() } : null),
    { deliver: (text) => this.cmdline.append(text) },
  );
  readonly renames = new RenameMemory(this.settings);

  // `rows` stand for the command table; a test may add rows of features the page does not have yet.
  constructor(private readonly rows: readonly CommandRow[] = commandTable) {
    this.keyBindings = new KeyBindings(rows, this.settings);
  }

  other(): PanelView {
    return this.active === this.left ? this.right : this.left;
  }

  activate(panel: PanelView): void {
    this.active = panel;
  }

  toast(text: string, kind: ToastKind = 'info'): void {
    this.toasts.push([text, kind]);
  }

  async exec(id: string): Promise<void> {
    this.executed.push(id);
  }

  async refreshBoth(): Promise<void> {
    await Promise.all([this.left.navigation.reload().catch(() => {}), this.right.navigation.reload().catch(() => {})]);
  }

  showHidden(): boolean {
    return this.hiddenFiles.shown;
  }

  changed(): void {
    this.panelPlaces.persistPanels();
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

  // Runs the row with this id as `exec` would, but lets its errors through to the test.
  async run(id: string): Promise<void> {
    const row = this.rows.find((r) => r.id === id);
    if (!row) throw new Error(`no command row ${id}`);
    await row.run(this);
  }
}
