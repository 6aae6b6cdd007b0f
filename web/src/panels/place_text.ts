// The texts that name a tab's place: the path shown in the header, the place with its drive, the
// DOS-style form the command line shows, and the label of the tab in the tab bar.

import type { PanelTab } from './panel_tab';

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

export function dosPath(tab: PanelTab): string {
  const label = tab.frames[0].vfs.label;
  const drive = /^[A-Za-z]:/.test(label) ? label.slice(0, 2) : '';
  return drive + (pathText(tab) || '/').replace(/\//g, '\\');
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
