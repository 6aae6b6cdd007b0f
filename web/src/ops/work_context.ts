// What feature code below the command table may use of the application: the two panels and which
// one is active, toasts, running a command row, the settings, long operations, the page's clipboard of
// files and the drive picker. `AppContext` (commands/context.ts) adds the state of the other features;
// a feature whose own code needs its state takes this context with that member added, and
// `AppContext` extends that.

import type { FileClip } from './file_clip';
import type { OpRunner } from './op_runner';
import type { DrivePicker } from '../panels/drive_picker';
import type { ToastKind } from '../panels/panel_host';
import type { PanelView } from '../panels/panel_view';
import type { Settings } from '../ui/settings';

export interface WorkContext {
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
  // long operations: modal runs, job windows, reports, the busy state
  readonly ops: OpRunner;
  // the page's own clipboard of files
  readonly clip: FileClip;
  // the drive picker, which remembers the folder each drive last showed
  readonly drivePicker: DrivePicker;
}
