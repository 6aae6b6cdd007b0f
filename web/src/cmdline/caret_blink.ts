// The command line's caret blinks as a terminal's does: an opacity step twice a second from a timer, and after
// a while without input it stays shown and the timer stops. A style animation would keep the web view drawing
// frames all the time, which in the desktop window costs a good part of a processor while the page idles.

const HALF_PERIOD_MS = 550;
const BLINK_FOR_MS = 10_000;
export const CARET_OFF = 'caret-off';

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

  private step(): void {
    if (Date.now() < this.stopAt) {
      this.el.classList.toggle(CARET_OFF);
      return;
    }
    this.el.classList.remove(CARET_OFF);
    clearInterval(this.timer);
    this.timer = undefined;
  }
}

// Starts the caret of `el` blinking and keeps it blinking while the user types or clicks; nothing when the user
// asked the system for less motion.
export function blinkCaret(el: HTMLElement): void {
  if (window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) return;
  const blink = new CaretBlink(el);
  for (const type of ['keydown', 'pointerdown'] as const) document.addEventListener(type, blink.restart, { capture: true, passive: true });
  blink.restart();
}
