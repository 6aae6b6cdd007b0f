// A caret that blinks as a terminal's does: an opacity step twice a second from a timer, and after a while
// without input it stays shown and the timer stops. A style animation would keep the web view drawing frames
// all the time, which costs a good part of a processor while the page idles. The browser's own carets (text
// fields, and the unseen fields that take keys) stand still after the same while.

const HALF_PERIOD_MS = 550;
const BLINK_FOR_MS = 10_000;
export const CARET_OFF = 'caret-off';
export const CARETS_AT_REST = 'caret-rest';

export class CaretBlink {
  private timer: ReturnType<typeof setInterval> | undefined;
  private stopAt = 0;

  // `el` gets the class CARET_OFF while the caret is hidden.
  constructor(private readonly el: HTMLElement) {}

  // Blinks from now on, for a while; called at every key and click.
  readonly restart = (): void => {
    this.stopAt = Date.now() + BLINK_FOR_MS;
    this.el.classList.remove(CARET_OFF);
    this.timer ??= setInterval(() => this.step(), HALF_PERIOD_MS);
  };

  // The caret shown, and no timer left.
  stop(): void {
    this.el.classList.remove(CARET_OFF);
    clearInterval(this.timer);
    this.timer = undefined;
  }

  private step(): void {
    if (Date.now() < this.stopAt) this.el.classList.toggle(CARET_OFF);
    else this.stop();
  }
}

// Starts the caret of `el` blinking and keeps it blinking while the user types or clicks in `input` (the
// whole page by default); null, and a caret always shown, when the user asked the system for less motion.
export function blinkCaret(el: HTMLElement, input: EventTarget = document): CaretBlink | null {
  if (window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) return null;
  const blink = new CaretBlink(el);
  for (const type of ['keydown', 'pointerdown'] as const) input.addEventListener(type, blink.restart, { capture: true, passive: true });
  blink.restart();
  return blink;
}

// The root element has the class CARETS_AT_REST (the browser's carets stand still, style.css) from a while after
// the last key or click until the next; always when the user asked the system for less motion.
export function restCaretsWhenIdle(): void {
  const root = document.documentElement;
  root.classList.add(CARETS_AT_REST);
  if (window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const wake = () => {
    root.classList.remove(CARETS_AT_REST);
    clearTimeout(timer);
    timer = setTimeout(() => root.classList.add(CARETS_AT_REST), BLINK_FOR_MS);
  };
  for (const type of ['keydown', 'pointerdown'] as const) document.addEventListener(type, wake, { capture: true, passive: true });
  wake();
}
