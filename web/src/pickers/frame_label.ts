// A place as one line of text for the history picker: C:/Users/ann, C:/ at a drive's root,
// C:/Users/ann/photos.zip/2024 inside an archive.

import type { PanelFrame } from '../panels/panel_tab';

export function frameLabel(frames: readonly PanelFrame[]): string {
  const label = frames[0].vfs.label;
  let text = label.endsWith(':') ? label : label + ':';
  frames.forEach((frame, i) => {
    if (i > 0) text += '/' + frame.title;
    text += '/' + frame.path.join('/');
  });
  return text.replace(/\/{2,}/g, '/');
}
