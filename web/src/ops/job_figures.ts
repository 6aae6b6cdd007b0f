// The figures a job window shows for one progress record: the filled fraction, the percentage, and
// the information line with counts, bytes, speed and the time left.

import { humanSize } from '../ui/format';
import { countsLine } from '../ui/progress';
import { translateText } from '../ui/translate';
import type { JobProgress } from './job_context';

const SEPARATOR = '  -  ';
// Under this the estimate still jumps around, and over it the line would only count down to nothing.
const MIN_ELAPSED_S = 1;
const MIN_LEFT_S = 2;

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

// 59.6 s reads 1:00, 3725 s reads 1:02:05.
export function formatDuration(seconds: number): string {
  const whole = Math.round(seconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const secs = whole % 60;
  return hours > 0 ? `${hours}:${twoDigits(minutes)}:${twoDigits(secs)}` : `${minutes}:${twoDigits(secs)}`;
}

// Bytes when the operation counts them, else items; never beyond the whole.
export function progressFraction(p: JobProgress): number {
  const fraction = p.bytesTotal !== 0 ? p.bytesDone / p.bytesTotal : p.total !== 0 ? p.done / p.total : 0;
  return Math.min(1, Math.max(0, fraction));
}

export function itemFraction(p: JobProgress): number {
  return p.total === 0 ? 0 : Math.min(1, Math.max(0, p.done / p.total));
}

// Rounded down, so 99.9 % reads 99% until the work is really done; empty before anything is done.
export function percentText(fraction: number): string {
  return fraction === 0 ? '' : `${Math.floor(fraction * 100)}%`;
}

export function infoLine(p: JobProgress, elapsedSeconds: number): string {
  let line = countsLine(p);
  const speed = elapsedSeconds > MIN_ELAPSED_S && p.bytesDone > 0 ? p.bytesDone / elapsedSeconds : 0;
  if (speed > 0) {
    line += SEPARATOR + humanSize(Math.round(speed)) + '/s';
    const left = p.bytesTotal > p.bytesDone ? (p.bytesTotal - p.bytesDone) / speed : 0;
    if (left > MIN_LEFT_S) line += SEPARATOR + translateText('{time} left', { time: formatDuration(left) });
  }
  return line;
}

export function fileLine(p: JobProgress, paused: boolean): string {
  return paused ? translateText('Paused') + SEPARATOR + p.file : p.file;
}
