// The window's one toast: a new text replaces the previous one and restarts its time.

import type { ToastKind } from '../panels/panel_host';
import { createEl } from '../ui/dom';
import { shownText } from '../ui/shown_text';
import { textDirection } from '../ui/languages';

const TOAST_MS = { info: 3500, error: 7000 } as const;

export class Toast {
  readonly el = createEl('div', { cls: 'toast', attrs: { role: 'status', dir: textDirection() } });
  private timer: ReturnType<typeof setTimeout> | undefined;

  show(text: string, kind: ToastKind = 'info'): void {
    this.el.textContent = shownText(text);
    this.el.className = 'toast show ' + kind;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.el.classList.remove('show'), TOAST_MS[kind]);
  }
}
