// The tray of background jobs at the bottom right of the page, and dragging a background window out
// of it. A dragged window stays where it is left until its job ends.

import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

// What must stay inside the page of a dragged window, at the right and bottom edges.
const KEEP_VISIBLE_X = 80;
const KEEP_VISIBLE_Y = 30;

let tray: HTMLElement | null = null;

// Made on first need, and again when something took it out of the document.
export function jobTray(): HTMLElement {
  if (!tray || !tray.isConnected) {
    tray = createEl('div', { cls: 'job-tray', attrs: { role: 'region', 'aria-label': translateText('Background operations') } });
    document.body.append(tray);
  }
  return tray;
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, Math.max(low, high)));
}

// A press on the title bar (not on a button) of a window that is in the background takes it out of
// the tray and moves it with the pointer.
export function makeDraggable(win: HTMLElement, handle: HTMLElement, inBackground: () => boolean): void {
  handle.addEventListener('pointerdown', (event) => {
    if (!inBackground() || event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    event.preventDefault();
    const box = win.getBoundingClientRect();
    const grabX = event.clientX - box.left;
    const grabY = event.clientY - box.top;
    win.classList.add('free');
    win.style.left = `${box.left}px`;
    win.style.top = `${box.top}px`;
    document.body.append(win);
    handle.setPointerCapture?.(event.pointerId);
    const move = (e: PointerEvent) => {
      win.style.left = `${clamp(e.clientX - grabX, 0, window.innerWidth - KEEP_VISIBLE_X)}px`;
      win.style.top = `${clamp(e.clientY - grabY, 0, window.innerHeight - KEEP_VISIBLE_Y)}px`;
    };
    const end = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', end);
      handle.removeEventListener('pointercancel', end);
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
  });
}
