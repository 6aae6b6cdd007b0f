// What command rows may use of the application: the work context of feature code (the panels, toasts,
// running another row, the settings, long operations) and the state of each feature that keeps state
// between commands. `App` implements it; unit tests fake it (test/support/fake_context.ts).
//
// This module names only types, and nothing it imports may import it back: a feature that keeps state
// puts it in a class of its own module, which does not know the context, and adds one member here, or,
// when its own code below the command table needs that state, to the context that code takes.

import type { CmdlineContext } from '../cmdline/cmdline_context';
import type { MenusContext } from '../menus/menus_context';
import type { HiddenFiles } from '../panels/hidden_files';
import type { PanelPlaces } from '../panels/panel_places';
import type { HotlistPickerContext } from '../pickers/hotlist_picker';
import type { MultiRenameContext } from '../rename/multi_rename';
import type { SkinPickerContext } from '../skins/skin_picker';
import type { TypeAhead } from '../tools/type_ahead';
import type { Zoom } from '../ui/zoom';

export interface AppContext extends CmdlineContext, MenusContext, HotlistPickerContext, MultiRenameContext, SkinPickerContext {
  readonly panelPlaces: PanelPlaces;
  readonly hiddenFiles: HiddenFiles;
  readonly typeAhead: TypeAhead;
  readonly zoom: Zoom;
}
