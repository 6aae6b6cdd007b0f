// A panel's folder taken for an operation: later navigation of the panel must not move it.

import type { FolderLoc } from '../fs/vfs';
import type { PanelFrame, PanelTab } from '../panels/panel_tab';
import type { PanelView } from '../panels/panel_view';
import { unmarkNames } from '../panels/tab_marks';

export function fixedLoc(panel: PanelView): FolderLoc {
  const { vfs, path, listed } = panel.loc;
  return { vfs, path: [...path], listed };
}

// What a command acts on, read from a panel once, when the command starts: the folder it shows, the text
// that names it in the command's question, and the names (the marked ones, else the one under the cursor).
// The panel may move while a question is open; the command still acts on what it asked about.
export interface TakenPlace {
  readonly panel: PanelView;
  readonly tab: PanelTab;
  readonly frames: readonly PanelFrame[];
  readonly loc: FolderLoc;
  readonly text: string;
  readonly names: readonly string[];
}

export function takePlace(panel: PanelView): TakenPlace {
  return { panel, tab: panel.tab, frames: panel.tab.frames, loc: fixedLoc(panel), text: panel.describeLoc(), names: panel.targets() };
}

// Inside an archive opened as a folder.
export function inArchive(place: TakenPlace): boolean {
  return place.frames.length > 1;
}

// The names leave the marks of the tab they were taken from, whether or not it is still shown.
export function unmarkTaken(place: TakenPlace): void {
  place.panel.change((tab) => unmarkNames(tab, place.names), place.tab);
}
