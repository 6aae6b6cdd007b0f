// The page's zoom factor: kept in the setting "zoom", applied through the window's web-view zoom where
// the page runs in the desktop window, else by scaling the root element. Listeners hear every change.

import type { Bridge } from '../shell/bridge_types';
import type { Settings } from './settings';

export const zoomSteps: readonly number[] = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3];

const FIRST_STEP = zoomSteps[0];
const LAST_STEP = zoomSteps[zoomSteps.length - 1];
// A factor this close to a step counts as that step when looking for the next one.
const STEP_SLACK = 0.001;

// Not a number, or 0 or less: 1. Otherwise kept inside the steps' range, not moved onto a step.
export function limitZoom(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return 1;
  return Math.min(LAST_STEP, Math.max(FIRST_STEP, value));
}

export function nextZoomStep(factor: number, direction: 1 | -1): number {
  if (direction > 0) return zoomSteps.find((step) => step > factor + STEP_SLACK) ?? LAST_STEP;
  return [...zoomSteps].reverse().find((step) => step < factor - STEP_SLACK) ?? FIRST_STEP;
}

export function zoomLabel(factor: number): string {
  return `${Math.round(factor * 100)}%`;
}

export class Zoom {
  private current: number;
  private readonly listeners = new Set<(factor: number) => void>();

  // `bridge` gives the shell's bridge, or null in an ordinary browser.
  constructor(
    private readonly settings: Settings,
    private readonly bridge: () => Bridge | null,
  ) {
    this.current = limitZoom(settings.get<number>('zoom', 1));
  }

  get factor(): number {
    return this.current;
  }

  onZoomChange(listener: (factor: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // At the limits the same factor is stored and applied again, and listeners still hear it.
  async setZoom(factor: number): Promise<void> {
    this.current = limitZoom(factor);
    this.settings.set('zoom', this.current);
    await this.apply();
    for (const listener of this.listeners) listener(this.current);
    window.dispatchEvent(new Event('resize'));
  }

  zoomIn(): Promise<void> {
    return this.setZoom(nextZoomStep(this.current, 1));
  }

  zoomOut(): Promise<void> {
    return this.setZoom(nextZoomStep(this.current, -1));
  }

  zoomReset(): Promise<void> {
    return this.setZoom(1);
  }

  // The page and the web view start at 100 %, so only another stored factor needs applying.
  init(): void {
    if (this.current !== 1) void this.apply();
    window.addEventListener('wheel', (event) => this.onWheel(event), { passive: false });
  }

  private onWheel(event: WheelEvent): void {
    if (!event.ctrlKey) return;
    event.preventDefault();
    void (event.deltaY < 0 ? this.zoomIn() : this.zoomOut());
  }

  // A web view that cannot zoom (no window, or the call fails) leaves it to the root element.
  private async apply(): Promise<void> {
    const root = document.documentElement;
    const shell = this.bridge();
    if (shell) {
      try {
        await shell.setZoom(this.current);
        root.style.removeProperty('zoom');
        return;
      } catch {
        // scaled by the root element below
      }
    }
    if (this.current === 1) root.style.removeProperty('zoom');
    else root.style.setProperty('zoom', String(this.current));
  }
}
