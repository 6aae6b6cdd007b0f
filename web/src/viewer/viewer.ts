// The viewer: a window over the page that shows the files of one folder one at a time (text, hex,
// pictures, players, documents), steps through them with n and p, and hands over to the editor.

import { type FsPath, type Vfs } from '../fs/vfs';
import { createEl } from '../ui/dom';
import { engineEditKey } from '../ui/engine_edit_keys';
import { errorText } from '../ui/errors';
import { latinKey } from '../ui/physical_key';
import { shownText } from '../ui/shown_text';
import { byteCount } from '../ui/item_counts';
import { translateText } from '../ui/translate';
import { mediaElement, textBlock } from './viewer_content';
import { loadViewed, type ViewedFile } from './viewer_file';
import { setViewerOpen } from './viewer_flag';
import { textDirection } from '../ui/languages';

export interface ViewerContext {
  vfs: Vfs;
  dir: FsPath;
  // the folder's files in the panel's order
  names: readonly string[];
  index: number;
  // those of them the listing showed as links, which are read through
  links?: ReadonlySet<string>;
}

type Action = 'close' | 'next' | 'prev' | 'hex' | 'wrap' | 'edit' | 'top' | 'bottom' | 'page';

const KEY_ACTIONS: Readonly<Record<string, Action>> = {
  Escape: 'close', F3: 'close', q: 'close', Q: 'close',
  n: 'next', N: 'next', ArrowRight: 'next',
  p: 'prev', P: 'prev', ArrowLeft: 'prev',
  h: 'hex', H: 'hex',
  w: 'wrap', W: 'wrap',
  F4: 'edit', e: 'edit', E: 'edit',
  Home: 'top', End: 'bottom', ' ': 'page',
};

class ViewerWindow {
  private index: number;
  private hex = false;
  private wrap = false;
  private shown: ViewedFile | null = null;
  private objectUrl: string | null = null;
  // Each step takes a new number; a load that finishes after a later step (or the close) is dropped.
  private step = 0;
  private closed = false;
  private readonly title = createEl('span', { cls: 'v-title' });
  private readonly info = createEl('span', { cls: 'v-info muted', attrs: { dir: textDirection() } });
  private readonly content = createEl('div', { cls: 'v-content', attrs: { tabindex: '0' } });
  private readonly overlay: HTMLElement;

  constructor(
    private readonly context: ViewerContext,
    private readonly done: (editName: string | null) => void,
  ) {
    this.index = context.index;
    const help = translateText('Esc/F3/q close   n next   p previous   h hex   w wrap   F4/e edit');
    const closeLabel = translateText('Close');
    const box = createEl(
      'div',
      { cls: 'viewer-box' },
      createEl(
        'div',
        { cls: 'v-bar' },
        this.title,
        this.info,
        createEl('button', {
          cls: 'dlg-x v-x',
          text: '×',
          attrs: { type: 'button', title: closeLabel, 'aria-label': closeLabel },
          on: { click: () => this.close(null) },
        }),
      ),
      this.content,
      createEl('div', { cls: 'v-help muted', text: help, attrs: { dir: textDirection() } }),
    );
    this.overlay = createEl('div', { cls: 'overlay viewer' }, box);
    for (const type of ['keyup', 'keypress'] as const) this.overlay.addEventListener(type, (event) => event.stopPropagation());
    this.overlay.addEventListener('mousedown', (event) => {
      // A press outside the content would take the focus, and with it the keys, away from the viewer.
      if (!(event.target instanceof Node && this.content.contains(event.target))) event.preventDefault();
      if (event.target === this.overlay) this.close(null);
    });
    // Keys are the viewer's wherever the focus is in the page (those outside the overlay reach the window), and a
    // frame (a PDF) that takes the focus with a click gives it back at once: keys that go into a frame never
    // reach the page, and the viewer could not be closed from the keyboard.
    this.overlay.addEventListener('keydown', this.onKey);
    window.addEventListener('keydown', this.onKey);
    window.addEventListener('blur', this.onBlur);
    setViewerOpen(true);
    document.body.append(this.overlay);
    this.content.focus();
  }

  private get name(): string {
    return this.context.names[this.index];
  }

  async show(index: number): Promise<void> {
    const step = ++this.step;
    this.index = index;
    this.release();
    this.shown = null;
    this.title.textContent = `${shownText(this.name)}   (${index + 1}/${this.context.names.length})`;
    this.info.textContent = '';
    this.content.classList.remove('v-media');
    this.say(translateText('Loading...'));
    try {
      const file = await loadViewed(this.context.vfs, [...this.context.dir, this.name], { link: this.context.links?.has(this.name) === true });
      if (step !== this.step) {
        if (file.kind === 'media' && file.owned) URL.revokeObjectURL(file.url);
        return;
      }
      this.present(file);
    } catch (error) {
      if (step === this.step) this.fail(errorText(error));
    }
  }

  private present(file: ViewedFile): void {
    this.shown = file;
    this.info.textContent = byteCount(file.size);
    if (file.kind === 'text') {
      this.renderText();
      return;
    }
    if (file.owned) this.objectUrl = file.url;
    const step = this.step;
    const element = mediaElement(file.media, file.url, this.name, (reason) => {
      if (step === this.step) this.fail(reason);
    });
    this.content.classList.add('v-media');
    this.content.replaceChildren(element);
  }

  private fail(reason: string): void {
    this.content.classList.remove('v-media');
    this.say(translateText('Cannot open: {err}', { err: reason }));
  }

  // A line of its own in the content, set off from the edges as text is.
  private say(message: string): void {
    this.content.replaceChildren(createEl('p', { cls: 'v-msg', text: message }));
  }

  private renderText(): void {
    if (this.shown?.kind !== 'text') return;
    this.content.replaceChildren(textBlock(this.shown.bytes, this.hex, this.wrap));
    this.content.focus();
  }

  private release(): void {
    if (this.objectUrl) URL.revokeObjectURL(this.objectUrl);
    this.objectUrl = null;
  }

  // Looked at once the focus has settled: while the page blurs, the frame may not be the active element yet.
  private readonly onBlur = (): void => {
    setTimeout(() => {
      const active = document.activeElement;
      if (!this.closed && active instanceof HTMLIFrameElement && this.overlay.contains(active)) this.content.focus();
    });
  };

  private readonly onKey = (event: KeyboardEvent): void => {
    event.stopPropagation();
    if (event.ctrlKey || event.altKey || event.metaKey) return engineEditKey(event);
    // a letter by its place on the keyboard where the layout types another alphabet
    const named = Object.hasOwn(KEY_ACTIONS, event.key) || event.key.length !== 1 ? event.key : latinKey(event)?.toLowerCase();
    const action = named !== undefined && Object.hasOwn(KEY_ACTIONS, named) ? KEY_ACTIONS[named] : undefined;
    if (action) {
      event.preventDefault();
      this.act(action);
    } else if (/^F\d+$/.test(event.key)) {
      event.preventDefault();
    }
  };

  private act(action: Action): void {
    const count = this.context.names.length;
    switch (action) {
      case 'close':
        return this.close(null);
      case 'edit':
        return this.close(this.name);
      case 'next':
        if (this.index + 1 < count) void this.show(this.index + 1);
        return;
      case 'prev':
        if (this.index > 0) void this.show(this.index - 1);
        return;
      case 'hex':
        this.hex = !this.hex;
        return this.renderText();
      case 'wrap':
        this.wrap = !this.wrap;
        return this.renderText();
      case 'top':
        if (this.content.firstElementChild) this.content.scrollTop = 0;
        return;
      case 'bottom':
        this.content.scrollTop = this.content.scrollHeight;
        return;
      case 'page':
        this.content.scrollTop += this.content.clientHeight * 0.9;
        return;
    }
  }

  private close(editName: string | null): void {
    if (this.closed) return;
    this.closed = true;
    this.step++;
    this.release();
    window.removeEventListener('keydown', this.onKey);
    window.removeEventListener('blur', this.onBlur);
    this.overlay.remove();
    setViewerOpen(false);
    document.getElementById('app')?.focus();
    this.done(editName);
  }
}

// Settles when the viewer closes; `onEdit` then gets the name of the file shown when the user asked
// to edit it.
export function openViewer(context: ViewerContext, onEdit: (name: string) => void): Promise<void> {
  return new Promise((resolve) => {
    const viewer = new ViewerWindow(context, (editName) => {
      resolve();
      if (editName !== null) onEdit(editName);
    });
    void viewer.show(context.index);
  });
}
