// Whether the viewer or the editor is on the screen. They take every key themselves meanwhile, so
// the page's keyboard dispatch and the command line's paste handler leave their events alone.

let shown = false;

export function viewerOpen(): boolean {
  return shown;
}

export function setViewerOpen(open: boolean): void {
  shown = open;
}
