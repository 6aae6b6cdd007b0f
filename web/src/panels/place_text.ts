// The texts that name a tab's place: the path shown in the header, the place with its drive, the
// form the command line's prompt shows, and the label of the tab in the tab bar.

import type { Vfs } from '../fs/vfs';
import type { PanelTab } from './panel_tab';

// Drive C of the desktop is the system's root folder.
const ROOT_DRIVE_ID = 'drv-C';

// Frame by frame: "/" and an archive's title for each frame after the first, "/" and the path inside it.
export function pathText(tab: PanelTab): string {
  let text = '';
  tab.frames.forEach((frame, i) => {
    if (i > 0) text += '/' + frame.title;
    if (frame.path.length > 0) text += '/' + frame.path.join('/');
    else if (i === 0) text += '/';
  });
  return text;
}

export function describeLoc(tab: PanelTab): string {
  const label = tab.frames[0].vfs.label;
  return label + (label.endsWith(':') ? '' : ':') + pathText(tab);
}

// A place below a drive as this system writes it: on drive C the system's own path ("/home/ann"),
// on any other drive its letter first ("D:/photos"). `rooted` begins with "/".
export function drivePlaceText(drive: Pick<Vfs, 'id' | 'label' | 'native'>, rooted: string): string {
  if (drive.native && drive.id === ROOT_DRIVE_ID) return rooted;
  const letter = /^[A-Za-z]:/.exec(drive.label);
  return (letter ? letter[0] : '') + rooted;
}

export function promptPath(tab: PanelTab): string {
  return drivePlaceText(tab.frames[0].vfs, pathText(tab) || '/');
}

export function pathOf(tab: PanelTab, name: string): string {
  const where = describeLoc(tab);
  return where + (where.endsWith('/') ? '' : '/') + name;
}

// The folder's name; at an archive's root the archive's, at a drive's root the drive's label.
export function tabLabel(tab: PanelTab): string {
  const frame = tab.frame;
  if (frame.path.length) return frame.path[frame.path.length - 1];
  return tab.frames.length > 1 ? frame.title : tab.frames[0].vfs.label;
}
