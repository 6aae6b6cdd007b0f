// The window of one job: title bar with the percentage, the current-item line, the two bars, the
// information line and the buttons. It draws what the job tells it and knows nothing of the job's
// life; the job decides where the window sits (its overlay, the tray, or free).

import { createEl } from '../ui/dom';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import type { JobProgress } from './job_context';
import { fileLine, infoLine, itemFraction, percentText, progressFraction } from './job_figures';

export interface JobButtons {
  background(): void;
  pause(): void;
  cancel(): void;
}

function width(fraction: number): string {
  return `${fraction * 100}%`;
}

// "Background" with its first letter underlined, then the key.
function backgroundLabel(): (Node | string)[] {
  const label = translateText('Background');
  return [createEl('u', { text: label.charAt(0) }), label.slice(1), ' (F2)'];
}

export class JobWindow {
  readonly titleBar: HTMLElement;
  readonly el: HTMLElement;
  readonly overlay: HTMLElement;
  readonly backgroundBtn: HTMLButtonElement | null;
  readonly pauseBtn: HTMLButtonElement;
  readonly cancelBtn: HTMLButtonElement;
  private readonly percent = createEl('span', { cls: 'job-pct' });
  private readonly file = createEl('div', { cls: 'prog-file', text: translateText('Preparing...') });
  private readonly mainFill = createEl('div', { cls: 'bar-fill' });
  private readonly thinFill = createEl('div', { cls: 'bar-fill thin' });
  private readonly info = createEl('div', { cls: 'muted prog-info' });

  constructor(title: string, canBackground: boolean, buttons: JobButtons) {
    const button = (cls: string, click: () => void, ...content: (Node | string)[]) =>
      createEl('button', { cls, attrs: { type: 'button' }, on: { click } }, ...content);
    this.backgroundBtn = canBackground ? button('btn job-bg', buttons.background, ...backgroundLabel()) : null;
    this.pauseBtn = button('btn job-pause', buttons.pause, translateText('Pause'));
    this.cancelBtn = button('btn job-cancel', buttons.cancel, translateText('Cancel (Esc)'));
    this.titleBar = createEl('div', { cls: 'job-title' }, createEl('span', { cls: 'job-name', text: title }), this.percent);
    this.el = createEl(
      'div',
      { cls: 'jobwin', attrs: { role: 'dialog', 'aria-label': title, tabindex: '-1' } },
      this.titleBar,
      createEl(
        'div',
        { cls: 'job-body' },
        this.file,
        createEl('div', { cls: 'bar' }, this.mainFill),
        createEl('div', { cls: 'bar slim' }, this.thinFill),
        this.info,
      ),
      createEl('div', { cls: 'job-btns' }, this.backgroundBtn, this.pauseBtn, this.cancelBtn),
    );
    this.overlay = createEl('div', { cls: 'overlay job-overlay' }, this.el);
  }

  // The button that takes the focus when the window comes up.
  defaultButton(): HTMLButtonElement {
    return this.backgroundBtn?.isConnected ? this.backgroundBtn : this.cancelBtn;
  }

  enabledButtons(): HTMLButtonElement[] {
    return [this.backgroundBtn, this.pauseBtn, this.cancelBtn].filter(
      (b): b is HTMLButtonElement => b !== null && b.isConnected && !b.disabled,
    );
  }

  paint(p: JobProgress, paused: boolean, cancelling: boolean, elapsedSeconds: number): void {
    const fraction = progressFraction(p);
    if (!cancelling) this.file.textContent = shownText(fileLine(p, paused));
    this.mainFill.style.width = width(fraction);
    this.thinFill.style.width = width(itemFraction(p));
    this.percent.textContent = percentText(fraction);
    this.info.textContent = infoLine(p, elapsedSeconds);
  }

  showText(text: string): void {
    this.file.textContent = shownText(text);
  }

  showPaused(paused: boolean): void {
    this.pauseBtn.textContent = translateText(paused ? 'Resume' : 'Pause');
    this.el.classList.toggle('paused', paused);
  }

  showCancelling(): void {
    this.showPaused(false);
    this.cancelBtn.disabled = true;
    this.file.textContent = translateText('Cancelling...');
  }

  // The small form of the tray: no background button, a shorter cancel label.
  showInBackground(): void {
    this.el.classList.add('bg');
    this.backgroundBtn?.remove();
    this.cancelBtn.textContent = translateText('Cancel');
  }
}
