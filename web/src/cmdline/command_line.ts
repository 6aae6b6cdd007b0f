// The command line under the panels: its text, its history and its element. Typed characters, pasted
// lines and inserted names are appended here by the keyboard dispatch and the command rows; text from an
// input method comes through the unseen field the line holds. The prompt shows the active panel's
// folder, or "search> " in type-ahead mode. The end of a long line, where the caret is, stays in view.

import { createEl } from '../ui/dom';
import type { Settings } from '../ui/settings';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { composedInput, type ComposedText } from './composed_input';

const HISTORY_LIMIT = 60;

// What the prompt shows; null while the active panel has no tab yet.
export type PromptState = { quick: boolean; path: string } | null;

// A CSS string literal holding the text.
function cssString(text: string): string {
  return `"${text.replace(/["\\]/g, '\\$&').replace(/\n/g, '\\A ')}"`;
}

// Up to the first line feed, and without the carriage return before it.
export function firstLine(text: string): string {
  return text.split('\n')[0].replace(/\r$/, '');
}

function storedHistory(settings: Settings): string[] {
  const value = settings.get<unknown>('cmdHistory', []);
  if (!Array.isArray(value)) return [];
  return value.filter((line): line is string => typeof line === 'string').slice(-HISTORY_LIMIT);
}

export class CommandLine {
  text = '';
  // oldest first, distinct
  history: string[];
  private readonly promptEl = createEl('span', { cls: 'cmd-prompt' });
  private readonly textEl = createEl('span', { cls: 'cmd-text' });
  private readonly composingEl = createEl('span', { cls: 'cmd-compose' });
  // where an input method writes; it holds the main window's focus
  readonly input: HTMLTextAreaElement;
  readonly el: HTMLElement;

  constructor(
    private readonly settings: Settings,
    private readonly prompt: () => PromptState,
    composed: Pick<ComposedText, 'deliver'>,
  ) {
    this.input = composedInput({ deliver: composed.deliver, preview: (text) => this.showComposing(text) });
    this.el = createEl('div', { cls: 'cmdline empty' }, this.promptEl, this.textEl, this.composingEl, createEl('span', { cls: 'cmd-caret' }), this.input);
    this.history = storedHistory(settings);
    const hint = translateText('type a command (cd D:/folder, D:, md, copy, help) or a program to run - Ctrl+S searches by name');
    this.el.style.setProperty('--cmd-hint', cssString(hint));
  }

  get empty(): boolean {
    return this.text === '';
  }

  set(text: string): void {
    this.text = text;
    this.update();
  }

  append(text: string): void {
    this.set(this.text + text);
  }

  // The last character, whole even when it is outside the basic plane.
  backspace(): void {
    this.set([...this.text].slice(0, -1).join(''));
  }

  // Stored before the line runs, so a failing line is kept too.
  remember(line: string): void {
    this.history = [...this.history.filter((old) => old !== line), line].slice(-HISTORY_LIMIT);
    this.settings.set('cmdHistory', this.history);
  }

  update(): void {
    const state = this.prompt();
    if (!state) return;
    this.promptEl.textContent = state.quick ? 'search> ' : `${state.path}> `;
    this.textEl.textContent = shownText(this.text);
    this.textEl.scrollLeft = this.textEl.scrollWidth;
    this.el.classList.toggle('empty', this.text === '' && !state.quick && this.composingEl.textContent === '');
    this.el.classList.toggle('quick', state.quick);
  }

  private showComposing(text: string): void {
    this.composingEl.textContent = text;
    this.update();
  }
}
