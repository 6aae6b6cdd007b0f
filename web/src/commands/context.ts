// What command rows and feature code may use of the application: the two panels and which one is
// active, toasts, running another command row, the settings, and the state of each feature that keeps
// state between commands. `App` implements it; unit tests fake it (test/support/fake_context.ts).
//
// This module names only types, and nothing it imports may import it back: a feature that keeps state
// puts it in a class of its own module, which does not know the context, and adds one member here;
// the feature's code that needs the whole context (its command rows, its dialogs) imports this module.

import type { CommandLine } from '../cmdline/command_line';
import type { DrivePicker } from '../panels/drive_picker';
import type { KeyBindings } from '../menus/key_bindings';
import type { PanelPlaces } from '../panels/panel_places';
import type { Zoom } from '../ui/zoom';
import type { FileClip } from '../ops/file_clip';
import type { OpRunner } from '../ops/op_runner';
import type { HiddenFiles } from '../panels/hidden_files';
import type { Hotlist } from '../pickers/hotlist';
import type { RenameMemory } from '../rename/rename_memory';
import type { ToastKind } from '../panels/panel_host';
import type { PanelView } from '../panels/panel_view';
import type { Skins } from '../skins/skins';
import type { TypeAhead } from '../tools/type_ahead';
import type { Settings } from '../ui/settings';

export interface AppContext {
  readonly left: PanelView;
  readonly right: PanelView;
  // the panel that keys act on
  readonly active: PanelView;
  other(): PanelView;
  activate(panel: PanelView): void;
  toast(text: string, kind?: ToastKind): void;
  // Runs a command row by id; a failure becomes an error toast, a cancel is silent.
  exec(id: string): Promise<void>;
  // Re-lists both panels; a panel whose folder is gone keeps what it shows.
  refreshBoth(): Promise<void>;
  readonly settings: Settings;
  // the command table as menus show it, and the key map in use
  readonly keyBindings: KeyBindings;
  readonly panelPlaces: PanelPlaces;
  readonly hiddenFiles: HiddenFiles;
  readonly typeAhead: TypeAhead;
  readonly drivePicker: DrivePicker;
  readonly skins: Skins;
  readonly zoom: Zoom;
  // long operations: modal runs, job windows, reports, the busy state
  readonly ops: OpRunner;
  // the page's own clipboard of files
  readonly clip: FileClip;
  // the command line under the panels: its text, history and prompt
  readonly cmdline: CommandLine;
  readonly hotlist: Hotlist;
  // the multi-rename tool's last settings, presets and undo record
  readonly renames: RenameMemory;
}
