// A panel's folder taken for an operation: later navigation of the panel must not move it.

import type { FolderLoc } from '../fs/vfs';
import type { PanelView } from '../panels/panel_view';

export function fixedLoc(panel: PanelView): FolderLoc {
  const { vfs, path } = panel.loc;
  return { vfs, path: [...path] };
}
