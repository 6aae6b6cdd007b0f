// The state of one panel tab: where it is (a stack of frames), what it shows, cursor, marks, sort
// order, type-ahead text and its own history. Plain data; the panel view draws from it.

import type { FolderLoc, Vfs } from '../fs/vfs';
import type { Row, SortKey } from './rows';

// One level of a place: the first frame is a drive, each further one an archive opened as a folder.
export interface PanelFrame {
  vfs: Vfs;
  path: string[];
  title: string; // "" for the first frame; else the archive's file name
}

const HISTORY_LIMIT = 60;

// New frame records and path arrays, shared Vfs objects: later edits of one list never reach another.
export function cloneFrames(frames: readonly PanelFrame[]): PanelFrame[] {
  return frames.map((f) => ({ vfs: f.vfs, path: [...f.path], title: f.title }));
}

export class PanelTab {
  frames: PanelFrame[];
  entries: Row[] = [];
  cursor = 0;
  sel = new Set<string>();
  sortKey: SortKey = 'name';
  asc = true;
  dirSizes = new Map<string, number>();
  quick = '';
  hist: PanelFrame[][] = [];
  hpos = -1;

  constructor(frames: readonly PanelFrame[]) {
    this.frames = cloneFrames(frames);
  }

  get frame(): PanelFrame {
    return this.frames[this.frames.length - 1];
  }

  get loc(): FolderLoc {
    return { vfs: this.frame.vfs, path: this.frame.path };
  }

  // Drops the places ahead of the current one, appends this one, keeps the newest sixty.
  pushHistory(): void {
    this.hist.splice(this.hpos + 1);
    this.hist.push(cloneFrames(this.frames));
    if (this.hist.length > HISTORY_LIMIT) this.hist.shift();
    this.hpos = this.hist.length - 1;
  }
}
