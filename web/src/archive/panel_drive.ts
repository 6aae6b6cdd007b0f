// Where archive work may take a panel: a folder of a desktop drive, not inside an opened archive.

import type { Vfs } from '../fs/vfs';
import type { PanelFrame } from '../panels/panel_tab';
import type { PanelView } from '../panels/panel_view';
import { isDesktopDrive, type DesktopDrive } from '../fs/dvx_calls';

// `listed`: the identity the panel listed the folder with.
export interface DriveFolder {
  drive: Vfs & DesktopDrive;
  path: string[];
  listed?: string;
}

// The panel's folder, taken now so that later navigation of the panel does not move it; null unless
// the panel shows a desktop drive with a single frame.
export function driveFolder(panel: PanelView): DriveFolder | null {
  return driveFolderOf(panel.tab.frames, panel.tab.listed);
}

// The same for a place taken before.
export function driveFolderOf(frames: readonly PanelFrame[], listed?: string): DriveFolder | null {
  const { vfs, path } = frames[0];
  if (frames.length !== 1 || !isDesktopDrive(vfs)) return null;
  return { drive: vfs, path: [...path], listed };
}
