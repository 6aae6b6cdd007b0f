// The editor: a plain text area over the page for one file of any Vfs, saved back through the same Vfs in
// the form the file had (character set, byte-order mark, line ends). It asks before closing with unsaved
// changes; a new file exists only once it is saved.

import { bytesSource } from '../fs/file_body';
import { fileStamp, sameStamp, type FsPath, type Vfs } from '../fs/vfs';
import { buttonBox } from '../ui/boxes';
import { blinkCaret, type CaretBlink } from '../ui/caret_blink';
import { createEl } from '../ui/dom';
import { errorText } from '../ui/errors';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { engineEditKey } from '../ui/engine_edit_keys';
import { comboFromEvent } from '../ui/key_combo';
import { modalOpen } from '../ui/modal';
import { holdKeys } from '../ui/keys_wait';
import { EditSurface } from './edit_surface';
import { loadForEditing, UNKNOWN_STAMP, type DiskStamp, type LoadedFile } from './editor_load';
import type { Pos, TextLines } from './text_lines';
import { newFileForm, writeFileText, type TextForm } from './text_form';
import { noteUnsaved, setOpenEditor } from './unsaved_text';
import { setViewerOpen } from './viewer_flag';
import { textDirection } from '../ui/languages';

type CloseChoice = 'save' | 'discard' | 'back';

type EditorAction = 'save' | 'close' | 'tab';

// The editor's own keys, read as the page's key map reads keys, so they work with any layout.
const EDITOR_KEYS: ReadonlyMap<string, EditorAction> = new Map([
  ['Ctrl+S', 'save'],
  ['Ctrl+Shift+S', 'save'],
  ['Esc', 'close'],
  ['F4', 'close'],
  ['F10', 'close'],
  ['Tab', 'tab'],
  ['Shift+Tab', 'tab'],
]);

const FUNCTION_KEY = /(^|\+)F\d+$/;
const SURROGATE_PAIRS = /[\ud800-\udbff][\udc00-\udfff]/g;

// Line and column of the caret, both from 1; the column counts characters (code points), not UTF-16 units.
function caretPlace(doc: TextLines, caret: Pos): { line: number; col: number } {
  const before = doc.lines[caret.line].slice(0, caret.ch);
  return { line: caret.line + 1, col: caret.ch + 1 - (before.match(SURROGATE_PAIRS)?.length ?? 0) };
}

// Lines that no edit touched are the same strings, so this is one pass of reference checks.
function sameLines(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

class EditorWindow {
  private readonly title = createEl('span', { cls: 'v-title' });
  private readonly info = createEl('span', { cls: 'v-info muted', attrs: { dir: textDirection() } });
  private readonly place = createEl('span', { cls: 'v-info muted', attrs: { dir: textDirection() } });
  private readonly surface: EditSurface;
  private readonly overlay: HTMLElement;
  private readonly blink: CaretBlink | null;
  private reference: string[];
  private form: TextForm;
  private stamp: DiskStamp;
  private savedOnce = false;
  private saving: Promise<boolean> | null = null;
  private unsaved = false;
  private closed = false;

  constructor(
    private readonly vfs: Vfs,
    private readonly path: FsPath,
    private readonly name: string,
    file: LoadedFile | null,
    private readonly done: (saved: boolean) => void,
    private readonly listed: string | undefined,
  ) {
    this.form = file?.form ?? newFileForm;
    this.stamp = file?.stamp ?? null;
    this.surface = new EditSurface(file?.text ?? '', () => this.update());
    this.reference = this.surface.doc.lines.slice();
    this.info.textContent = file ? (this.form.charset === 'latin-1' ? translateText('Latin-1') : '') : translateText('new file');
    this.overlay = createEl(
      'div',
      { cls: 'overlay viewer editor' },
      createEl(
        'div',
        { cls: 'viewer-box' },
        createEl('div', { cls: 'v-bar' }, this.title, this.info, this.place),
        this.surface.element,
        createEl('div', { cls: 'v-help muted', text: translateText('Ctrl+S save   Esc close   Tab inserts a tab character'), attrs: { dir: textDirection() } }),
      ),
    );
    this.overlay.addEventListener('keydown', (event) => this.onKey(event));
    for (const type of ['keyup', 'keypress'] as const) this.overlay.addEventListener(type, (event) => event.stopPropagation());
    // A press on the bar, the help line or the dimmed margin would take the focus, and with it the keys.
    this.overlay.addEventListener('mousedown', (event) => {
      if (!(event.target instanceof Node && this.surface.element.contains(event.target))) {
        event.preventDefault();
        this.surface.focus();
      }
    });
    this.overlay.addEventListener('focusout', this.keepFocus);
    document.body.append(this.overlay);
    this.blink = blinkCaret(this.overlay, this.overlay);
    this.surface.start();
    this.update();
    setOpenEditor({ unsaved: () => this.unsaved, close: () => this.requestClose() });
  }

  private get changed(): boolean {
    return !sameLines(this.surface.doc.lines, this.reference);
  }

  private update(): void {
    this.unsaved = this.changed;
    noteUnsaved();
    this.title.textContent = shownText(this.unsaved ? `* ${this.name}` : this.name);
    this.place.textContent = translateText('Ln {line}, Col {col}', caretPlace(this.surface.doc, this.surface.caret));
  }

  // Whatever else takes the focus from the text (the page's body), the keys come back to it; a dialog over the
  // editor keeps what it takes.
  private readonly keepFocus = (): void => {
    setTimeout(() => {
      if (!this.closed && !modalOpen() && !this.overlay.contains(document.activeElement)) this.surface.focus();
    });
  };

  private onKey(event: KeyboardEvent): void {
    event.stopPropagation();
    const combo = comboFromEvent(event);
    const action = EDITOR_KEYS.get(combo);
    if (action || FUNCTION_KEY.test(combo)) event.preventDefault();
    if (action === 'save') void this.save();
    else if (action === 'close') void this.requestClose();
    else if (action === 'tab') this.surface.insert('\t');
    else engineEditKey(event);
  }

  // One save at a time; a close asked for meanwhile waits for it.
  private save(): Promise<boolean> {
    this.saving ??= this.write().finally(() => (this.saving = null));
    return this.saving;
  }

  private async write(): Promise<boolean> {
    const lines = this.surface.doc.lines.slice();
    this.surface.endStep();
    let written: TextForm;
    try {
      const { bytes, form } = writeFileText(lines, this.reference, this.form);
      const now = fileStamp(await this.vfs.stat(this.path));
      if (!sameStamp(now, this.stamp) && !(await this.overwriteAsked())) return false;
      // Only over the file looked at now (the one read, or the one the user chose to write over), in the folder
      // the panel listed: a file put there meanwhile, or another disk mounted on the way, is refused.
      const over = { ...(now && { base: now }), ...(this.listed !== undefined && { listed: this.listed }) };
      // a zip takes the text when it is written back, as pieces: it never holds a second copy of the text
      if (this.vfs.writeFrom) await this.vfs.writeFrom(this.path, bytesSource(bytes), over);
      else await this.vfs.write(this.path, bytes, over);
      await this.vfs.flush?.();
      written = form;
    } catch (error) {
      this.info.textContent = translateText('save failed: {err}', { err: errorText(error) });
      return false;
    }
    // What the file is now, as the storage keeps it (a zip's time once it is written back).
    this.stamp = await this.vfs.stat(this.path).then(fileStamp, () => UNKNOWN_STAMP);
    this.reference = lines;
    this.form = written;
    this.savedOnce = true;
    this.info.textContent = translateText('saved');
    this.update();
    return true;
  }

  // Another program wrote the file (or made it, or removed it) since the editor read or saved it.
  private async overwriteAsked(): Promise<boolean> {
    const choice = await buttonBox(
      translateText('Changed on disk'),
      translateText('"{name}" was changed on disk after it was opened here. Overwrite it with the text in the editor?', { name: this.name }),
      [
        { label: translateText('Overwrite'), value: true, key: 'o' },
        { label: translateText('Back to editing'), value: false, primary: true },
      ],
    );
    return choice === true;
  }

  // True once closed; false when the user goes back to editing, or the save failed.
  private async requestClose(): Promise<boolean> {
    if (this.saving) await this.saving;
    if (!this.changed) {
      this.close(this.savedOnce);
      return true;
    }
    const choice = await buttonBox<CloseChoice>(
      translateText('Unsaved changes'),
      translateText('Save changes to "{name}"?', { name: this.name }),
      [
        { label: translateText('Save'), value: 'save', primary: true, key: 's' },
        { label: translateText("Don't save"), value: 'discard', key: 'd' },
        { label: translateText('Back to editing'), value: 'back' },
      ],
    );
    if (choice === 'save') {
      if (!(await this.save())) return false;
      this.close(true);
    } else if (choice === 'discard') {
      this.close(this.savedOnce);
    } else {
      this.surface.focus();
      return false;
    }
    return true;
  }

  private close(saved: boolean): void {
    if (this.closed) return;
    this.closed = true;
    this.overlay.removeEventListener('focusout', this.keepFocus);
    this.blink?.stop();
    this.overlay.remove();
    setOpenEditor(null);
    setViewerOpen(false);
    document.getElementById('app')?.focus();
    this.done(saved);
  }
}

// Settles when the editor closes: true when a save succeeded in it (the caller then re-lists the
// panels); false also when the file was not opened at all. A new file starts empty and nothing is
// read. `listed`: the identity of the folder `dir` as the panel listed it, which every save names. Keys typed
// while the file is read are the editor's, in order, once it shows the text.
export async function openEditor(vfs: Vfs, dir: FsPath, name: string, isNew = false, listed?: string): Promise<boolean> {
  const path = [...dir, name];
  setViewerOpen(true);
  const ready = holdKeys();
  const file = isNew ? null : await loadForEditing(vfs, path, name);
  if (!isNew && file === null) {
    ready();
    setViewerOpen(false);
    return false;
  }
  return new Promise((resolve) => {
    try {
      new EditorWindow(vfs, path, name, file, resolve, listed);
    } finally {
      ready();
    }
  });
}
