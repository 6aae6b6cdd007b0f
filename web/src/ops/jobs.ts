// Jobs: long operations of the page, each with a window of its own that shows up only when the job
// lasts longer than 250 ms. A job can be paused, cancelled, or sent to the background, where its
// window shrinks into the tray and the user goes on working. Any number of jobs may be live at once.

import type { PauseSignal } from '../fs/core_op';
import { holdModal } from '../ui/modal';
import { latinKey } from '../ui/physical_key';
import { sleep } from '../ui/timers';
import type { ConflictHandler, JobContext, JobProgress } from './job_context';
import { makeDraggable, jobTray } from './job_tray';
import { JobWindow } from './job_window';

const SHOW_AFTER_MS = 250;
const PAINT_EVERY_MS = 60;
const PAUSE_POLL_MS = 120;

export interface Job {
  readonly id: number;
  readonly title: string;
  readonly background: boolean;
  readonly paused: boolean;
  readonly cancelled: boolean;
  cancel(): void;
  sendToBackground(): void;
  togglePause(): void;
}

export interface JobOptions {
  canBackground?: boolean; // default true
  startInBackground?: boolean;
}

export interface JobOutcome<T> {
  result: T;
  background: boolean; // where the job was when it ended
}

let lastJobId = 0;
const liveJobs = new Set<LiveJob>();

// The live jobs that hold the foreground, oldest first; the page is busy while there is one.
export function foregroundJobs(): Job[] {
  return [...liveJobs].filter((job) => !job.background);
}

// A modal overlay of a dialog (not of another job) that is in the page now.
function firstDialogOverlay(): Element | null {
  return document.querySelector('.overlay:not(.job-overlay)');
}

function focusBack(element: Element | null): void {
  const target = element instanceof HTMLElement && element !== document.body && element.isConnected ? element : document.getElementById('app');
  target?.focus();
}

// The job's pause as work in the core follows it.
class JobPause implements PauseSignal {
  paused = false;
  private readonly watchers = new Set<(paused: boolean) => void>();

  set(paused: boolean): void {
    if (paused === this.paused) return;
    this.paused = paused;
    for (const watcher of [...this.watchers]) watcher(paused);
  }

  watch(watcher: (paused: boolean) => void): () => void {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  }
}

class LiveJob implements Job {
  readonly id = ++lastJobId;
  background = false;
  paused = false;
  cancelled = false;
  private shown = false;
  private ended = false;
  private releaseHold: (() => void) | null = null;
  private showTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly started = Date.now();
  private readonly opener = document.activeElement;
  private readonly cancels = new AbortController();
  private readonly pauses = new JobPause();
  private latest: JobProgress | null = null;
  private lastPaint = -Infinity;
  private paintTimer: ReturnType<typeof setTimeout> | undefined;
  readonly window: JobWindow;

  constructor(
    readonly title: string,
    private readonly canBackground: boolean,
  ) {
    this.window = new JobWindow(title, canBackground, {
      background: () => this.sendToBackground(),
      pause: () => this.togglePause(),
      cancel: () => this.cancel(),
    });
    this.window.overlay.addEventListener('keydown', (event) => this.onKey(event));
    for (const type of ['keyup', 'keypress'] as const) this.window.overlay.addEventListener(type, (e) => e.stopPropagation());
    makeDraggable(this.window.el, this.window.titleBar, () => this.background);
  }

  start(startInBackground: boolean): void {
    liveJobs.add(this);
    if (startInBackground && this.canBackground) this.sendToBackground();
    else this.showTimer = setTimeout(() => this.show(), SHOW_AFTER_MS);
  }

  private show(): void {
    if (this.shown || this.background || this.ended) return;
    this.shown = true;
    this.releaseHold = holdModal();
    const dialog = firstDialogOverlay();
    if (dialog) {
      // The question stays on top and keeps the focus.
      dialog.before(this.window.overlay);
    } else {
      document.body.append(this.window.overlay);
      this.window.defaultButton().focus();
    }
    document.addEventListener('focusin', this.guardFocus, true);
  }

  // A focus that wanders outside every overlay comes back on the next turn of the event loop.
  private readonly guardFocus = (event: FocusEvent) => {
    if (event.target instanceof Element && event.target.closest('.overlay')) return;
    setTimeout(() => {
      if (this.inForeground() && !(document.activeElement?.closest('.overlay'))) this.window.defaultButton().focus();
    }, 0);
  };

  private inForeground(): boolean {
    return this.shown && !this.background && !this.ended;
  }

  private onKey(event: KeyboardEvent): void {
    event.stopPropagation();
    const key = event.key;
    // B and P by their place on the keyboard where the layout types another alphabet
    const letter = latinKey(event);
    if (key === 'Escape') this.cancel();
    else if (key === 'F2' || letter === 'B') this.sendToBackground();
    else if (letter === 'P') this.togglePause();
    else if (key === 'Tab') this.moveFocus(event.shiftKey ? -1 : 1);
    else return;
    event.preventDefault();
  }

  private moveFocus(step: number): void {
    const buttons = this.window.enabledButtons();
    if (buttons.length === 0) return;
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = at < 0 ? (step > 0 ? 0 : buttons.length - 1) : (at + step + buttons.length) % buttons.length;
    buttons[next].focus();
  }

  cancel(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    this.paused = false;
    this.window.showCancelling();
    this.cancels.abort();
    this.pauses.set(false);
  }

  togglePause(): void {
    if (this.cancelled) return;
    this.paused = !this.paused;
    this.pauses.set(this.paused);
    this.window.showPaused(this.paused);
    if (this.latest) this.paint(this.latest);
  }

  sendToBackground(): void {
    if (this.background || !this.canBackground || this.ended) return;
    this.background = true;
    clearTimeout(this.showTimer);
    const hadForeground = this.shown;
    this.leaveForeground();
    this.window.showInBackground();
    jobTray().append(this.window.el);
    if (hadForeground) focusBack(this.opener);
  }

  private leaveForeground(): void {
    document.removeEventListener('focusin', this.guardFocus, true);
    this.window.overlay.remove();
    this.releaseHold?.();
    this.releaseHold = null;
  }

  // The latest figures are painted within a paint's interval, also when none follow them for a long time.
  report(progress: JobProgress): void {
    this.latest = progress;
    const wait = this.lastPaint + PAINT_EVERY_MS - Date.now();
    if (wait > 0) {
      this.paintTimer ??= setTimeout(() => {
        this.paintTimer = undefined;
        if (!this.ended && this.latest) this.report(this.latest);
      }, wait);
      return;
    }
    this.lastPaint = Date.now();
    this.paint(progress);
  }

  private paint(progress: JobProgress): void {
    this.window.paint(progress, this.paused, this.cancelled, (Date.now() - this.started) / 1000);
  }

  private async whilePaused(): Promise<void> {
    while (this.paused && !this.cancelled) await sleep(PAUSE_POLL_MS);
  }

  context(conflict: ConflictHandler): JobContext {
    return {
      cancelled: () => this.cancelled,
      cancelSignal: this.cancels.signal,
      pauseSignal: this.pauses,
      progress: (p) => this.report(p),
      conflict,
      wait: () => (this.paused && !this.cancelled ? this.whilePaused() : undefined),
      status: (text) => this.window.showText(text),
    };
  }

  end(): void {
    this.ended = true;
    clearTimeout(this.showTimer);
    clearTimeout(this.paintTimer);
    if (this.latest) this.paint(this.latest);
    liveJobs.delete(this);
    const hadForeground = this.shown && !this.background;
    this.leaveForeground();
    this.window.el.remove();
    if (hadForeground) focusBack(this.opener);
  }
}

// Runs the body as a job; the body's error, if any, reaches the caller after the window has gone.
export async function runJob<T>(
  title: string,
  body: (ctx: JobContext) => Promise<T>,
  conflict: ConflictHandler,
  options: JobOptions = {},
): Promise<JobOutcome<T>> {
  const job = new LiveJob(title, options.canBackground ?? true);
  job.start(options.startInBackground === true);
  try {
    const result = await body(job.context(conflict));
    return { result, background: job.background };
  } finally {
    job.end();
  }
}
