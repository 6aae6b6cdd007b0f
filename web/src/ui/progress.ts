// The modal progress window of short foreground operations. Updates are painted at most every 40 ms;
// the ones in between are dropped, not queued.

import { createEl } from './dom';
import { showDialog } from './dialog';
import { groupDigits } from './format';
import { shownText } from './shown_text';
import { translateText } from './translate';

export interface JobProgress {
  file: string;
  done: number;
  total: number;
  bytesDone: number;
  bytesTotal: number;
  // What has been counted so far, for work whose whole is not known; shown in place of the counts.
  tally?: string;
}

export interface ProgressController {
  update(progress: JobProgress): void;
  text(line: string): void;
  close(): void;
  cancelled(): boolean;
}

const PAINT_INTERVAL_MS = 40;

// "{done} / {total} items", with the bytes when the work counts them.
export function countsLine(p: JobProgress): string {
  if (p.tally !== undefined) return p.tally;
  let line = translateText('{done} / {total} items', { done: p.done, total: p.total });
  if (p.bytesTotal !== 0) {
    const bytes = { done: groupDigits(Math.round(p.bytesDone)), total: groupDigits(Math.round(p.bytesTotal)) };
    line += '  -  ' + translateText('{done} / {total} bytes', bytes);
  }
  return line;
}

function percent(part: number, whole: number): string {
  return whole === 0 ? '0%' : `${(part / whole) * 100}%`;
}

export function progressDialog(title: string, cancellable = true): ProgressController {
  const fileLine = createEl('div', { cls: 'prog-file', text: translateText('Preparing...') });
  const mainFill = createEl('div', { cls: 'bar-fill' });
  const thinFill = createEl('div', { cls: 'bar-fill thin' });
  const info = createEl('div', { cls: 'muted prog-info' });
  const body = createEl(
    'div',
    { cls: 'prog' },
    fileLine,
    createEl('div', { cls: 'bar' }, mainFill),
    createEl('div', { cls: 'bar slim' }, thinFill),
    info,
  );
  const buttons = cancellable ? [{ label: translateText('Cancel (Esc)'), value: null, primary: true }] : [];
  const dialog = showDialog<null>(title, body, { cls: 'wide-ish', buttons });
  let lastPaint = -Infinity;

  const paint = (p: JobProgress) => {
    fileLine.textContent = shownText(p.file);
    mainFill.style.width = p.bytesTotal !== 0 ? percent(p.bytesDone, p.bytesTotal) : percent(p.done, p.total);
    thinFill.style.width = percent(p.done, p.total);
    info.textContent = countsLine(p);
  };

  return {
    update(progress) {
      const now = performance.now();
      if (now - lastPaint < PAINT_INTERVAL_MS) return;
      lastPaint = now;
      paint(progress);
    },
    text(line) {
      fileLine.textContent = shownText(line);
    },
    close() {
      dialog.close(null);
    },
    // The body leaves the document the moment the dialog closes, however it was closed.
    cancelled() {
      return !body.isConnected;
    },
  };
}
