// The editor's editing surface: the text as lines, drawn by LineView, with a caret and a selection moved by
// keys and the mouse, typing, the clipboard and undo. Keys and typed text reach it through an unseen text
// field that holds the focus (so input methods and the clipboard work as in any text box) and stays empty
// but for a mark while something is selected, which lets the browser copy and cut.

import { createEl } from '../ui/dom';
import { comboFromEvent } from '../ui/key_combo';
import { EditHistory, endAfter, type EditKind, type EditStep, type Selection } from './edit_history';
import { hasRightToLeft, LineView } from './line_view';
import { comparePos, ordered, TextLines, type Pos } from './text_lines';

const SELECTED_MARK = '\u200b';

type Motion = (pos: Pos, ctrl: boolean) => Pos;

// A combo's modifiers and key name: "Ctrl+Shift+Left" holds Ctrl and Shift; "Ctrl++" names the key "+".
const COMBO_PARTS = /^(Ctrl\+)?(Alt\+)?(Shift\+)?(.+)$/;

export class EditSurface {
  readonly doc: TextLines;
  private readonly view: LineView;
  private readonly input = createEl('textarea', { cls: 'ed-input', attrs: { spellcheck: 'false', autocomplete: 'off', wrap: 'off' } });
  private readonly history = new EditHistory();
  private anchor: Pos = { line: 0, ch: 0 };
  private head: Pos = { line: 0, ch: 0 };
  private goalCh: number | null = null;

  constructor(text: string, private readonly changed: () => void) {
    this.doc = new TextLines(text);
    this.view = new LineView(this.doc);
    this.view.sizer.append(this.input);
    this.input.addEventListener('keydown', (event) => this.onKey(event));
    this.input.addEventListener('input', (event) => {
      if (!(event as InputEvent).isComposing) this.takeTyped();
    });
    this.input.addEventListener('compositionend', () => this.takeTyped());
    this.input.addEventListener('keyup', () => this.changed());
    this.input.addEventListener('copy', (event) => this.toClipboard(event, false));
    this.input.addEventListener('cut', (event) => this.toClipboard(event, true));
    this.input.addEventListener('paste', (event) => {
      event.preventDefault();
      this.replaceSelection((event.clipboardData?.getData('text/plain') ?? '').replace(/\r\n?/g, '\n'), 'other');
    });
    this.view.scroller.addEventListener('scroll', () => this.view.paint(this.anchor, this.head));
    this.view.scroller.addEventListener('mousedown', (event) => this.onMouseDown(event));
    // A press on a scroll bar focuses the scrolling box; the keys belong to the unseen field.
    this.view.scroller.tabIndex = -1;
    this.view.scroller.addEventListener('focus', () => this.focus());
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.layOut()).observe(this.view.scroller);
  }

  get element(): HTMLElement {
    return this.view.scroller;
  }

  // The caret (the moving end of the selection).
  get caret(): Pos {
    return this.head;
  }

  // Once the surface is in the document: measures, draws and takes the focus.
  start(): void {
    this.layOut();
    this.focus();
  }

  focus(): void {
    this.input.focus({ preventScroll: true });
  }

  // The text as it stands is saved: what is typed next is a step of its own, so undo stops here.
  endStep(): void {
    this.history.close();
  }

  // Puts `text` in place of the selection, the caret after it.
  insert(text: string): void {
    this.replaceSelection(text, 'other');
  }

  private layOut(): void {
    this.view.measure();
    this.view.paint(this.anchor, this.head);
    this.placeInput();
  }

  private onKey(event: KeyboardEvent): void {
    // keys that steer an input method's composition are its own
    if (event.isComposing || event.key === 'Process') return;
    const action = this.keyAction(comboFromEvent(event));
    if (!action) return;
    event.preventDefault();
    action();
  }

  // By the combo, as the page's key map reads keys, so that undo and select-all are the keys labelled Z and A
  // on every layout. A typed character is the text field's.
  private keyAction(combo: string): (() => void) | null {
    const held = COMBO_PARTS.exec(combo);
    if (!held || held[2]) return null;
    const ctrl = held[1] !== undefined;
    const shift = held[3] !== undefined;
    const name = held[4];
    const motion = this.motions.get(name);
    if (motion) return () => this.moveBy(name, motion, ctrl, shift);
    if (name === 'Backspace' || name === 'Delete') return () => this.deleteBy(name === 'Delete' ? 1 : -1, ctrl);
    if (name === 'Enter' && !ctrl) return () => this.replaceSelection('\n', 'other');
    if (!ctrl) return null;
    if (name === 'A') return () => this.select({ line: 0, ch: 0 }, this.doc.end);
    if (name === 'Z' && !shift) return () => this.undo();
    if (name === 'Y' || (name === 'Z' && shift)) return () => this.redo();
    return null;
  }

  private readonly motions: ReadonlyMap<string, Motion> = new Map<string, Motion>([
    ['Left', (pos, ctrl) => (ctrl ? this.doc.wordStep(pos, -1) : this.sideStep(pos, -1))],
    ['Right', (pos, ctrl) => (ctrl ? this.doc.wordStep(pos, 1) : this.sideStep(pos, 1))],
    ['Up', (pos) => this.lineStep(pos, -1)],
    ['Down', (pos) => this.lineStep(pos, 1)],
    ['PageUp', (pos) => this.lineStep(pos, -this.view.rowsInSight)],
    ['PageDown', (pos) => this.lineStep(pos, this.view.rowsInSight)],
    ['Home', (pos, ctrl) => (ctrl ? { line: 0, ch: 0 } : { line: pos.line, ch: 0 })],
    ['End', (pos, ctrl) => (ctrl ? this.doc.end : { line: pos.line, ch: this.doc.lines[pos.line].length })],
  ]);

  // One character to the left or right on the screen, which in right-to-left text is back or forth through the
  // text as it is drawn; past that end of the line, on to the next line's start or the previous line's end.
  private sideStep(pos: Pos, dir: -1 | 1): Pos {
    if (!hasRightToLeft(this.doc.lines[pos.line])) return this.doc.charStep(pos, dir);
    this.view.reveal(this.anchor, this.head);
    const step = this.view.visualStep(pos, dir);
    if (step) return step;
    const line = pos.line + dir;
    if (line < 0 || line >= this.doc.lines.length) return pos;
    return { line, ch: dir > 0 ? 0 : this.doc.lines[line].length };
  }

  // The edge of a selection that lies to the left (-1) or right (1) on the screen.
  private edgeToward(from: Pos, to: Pos, dir: -1 | 1): Pos {
    if (from.line !== to.line) return dir < 0 ? from : to;
    return dir * (this.view.pointOf(to).x - this.view.pointOf(from).x) >= 0 ? to : from;
  }

  private lineStep(pos: Pos, lines: number): Pos {
    this.goalCh ??= pos.ch;
    const line = Math.max(0, Math.min(this.doc.lines.length - 1, pos.line + lines));
    if (line === pos.line) return lines < 0 ? { line, ch: 0 } : { line, ch: this.doc.lines[line].length };
    return this.doc.clip({ line, ch: this.goalCh });
  }

  // Up, down and the page keys keep the column they started from. Without Shift an arrow left or right over
  // a selection lands on its edge, as in a text box.
  private moveBy(key: string, motion: Motion, ctrl: boolean, shift: boolean): void {
    const keepsGoal = key === 'Up' || key === 'Down' || key.startsWith('Page');
    if (!keepsGoal) this.goalCh = null;
    const [from, to] = ordered(this.anchor, this.head);
    const sideways = key === 'Left' ? -1 : key === 'Right' ? 1 : 0;
    const onEdge = !shift && !ctrl && sideways !== 0 && comparePos(from, to) !== 0 ? this.edgeToward(from, to, sideways) : undefined;
    const target = onEdge ?? motion(this.head, ctrl);
    this.select(shift ? this.anchor : target, target, keepsGoal);
  }

  private deleteBy(dir: -1 | 1, ctrl: boolean): void {
    if (comparePos(this.anchor, this.head) === 0) {
      const other = ctrl ? this.doc.wordStep(this.head, dir) : this.doc.charStep(this.head, dir);
      this.anchor = other;
    }
    this.replaceSelection('', 'delete');
  }

  private select(anchor: Pos, head: Pos, keepsGoal = false): void {
    this.anchor = anchor;
    this.head = head;
    if (!keepsGoal) this.goalCh = null;
    this.history.close();
    this.show();
  }

  private takeTyped(): void {
    const typed = this.input.value.replaceAll(SELECTED_MARK, '');
    if (typed === '' && this.input.value === SELECTED_MARK) return;
    this.replaceSelection(typed.replace(/\r\n?/g, '\n'), typed.length === 1 ? 'type' : 'other');
  }

  private replaceSelection(text: string, kind: EditKind): void {
    const [from, to] = ordered(this.anchor, this.head);
    if (text === '' && comparePos(from, to) === 0) return this.show();
    const before = { anchor: this.anchor, head: this.head };
    const removed = this.doc.slice(from, to);
    const end = this.doc.replace(from, to, text);
    this.record({ from, removed, inserted: text, before, after: { anchor: end, head: end } }, kind);
  }

  private record(step: EditStep, kind: EditKind): void {
    this.history.record(step, kind);
    this.applied(step.after);
  }

  private undo(): void {
    const step = this.history.takeUndo();
    if (!step) return;
    this.doc.replace(step.from, endAfter(step.from, step.inserted), step.removed);
    this.applied(step.before);
  }

  private redo(): void {
    const step = this.history.takeRedo();
    if (!step) return;
    this.doc.replace(step.from, endAfter(step.from, step.removed), step.inserted);
    this.applied(step.after);
  }

  private applied(selection: Selection): void {
    this.anchor = selection.anchor;
    this.head = selection.head;
    this.goalCh = null;
    this.view.textChanged();
    this.show();
  }

  // After every change of text or selection: the caret in sight, the drawing, the unseen field, the status.
  private show(): void {
    this.view.reveal(this.anchor, this.head);
    this.placeInput();
    this.changed();
  }

  // The unseen field sits at the caret, where an input method shows its window.
  private placeInput(): void {
    const at = this.view.pointOf(this.head);
    this.input.style.transform = `translate(${at.x}px, ${at.y}px)`;
    const selected = comparePos(this.anchor, this.head) !== 0;
    this.input.value = selected ? SELECTED_MARK : '';
    if (selected) this.input.select();
  }

  private toClipboard(event: ClipboardEvent, cut: boolean): void {
    const [from, to] = ordered(this.anchor, this.head);
    event.preventDefault();
    if (comparePos(from, to) === 0) return;
    event.clipboardData?.setData('text/plain', this.doc.slice(from, to));
    if (cut) this.replaceSelection('', 'other');
  }

  private onMouseDown(event: MouseEvent): void {
    const box = this.view.scroller;
    const rect = box.getBoundingClientRect();
    // a press on a scroll bar scrolls
    if (event.button !== 0 || event.clientX - rect.left > box.clientLeft + box.clientWidth || event.clientY - rect.top > box.clientTop + box.clientHeight) return;
    event.preventDefault();
    this.focus();
    const pos = this.view.posAt(event.clientX, event.clientY);
    if (event.detail === 2) this.select(...this.doc.wordAround(pos));
    else if (event.detail >= 3) this.select({ line: pos.line, ch: 0 }, this.doc.charStep({ line: pos.line, ch: this.doc.lines[pos.line].length }, 1));
    else this.select(event.shiftKey ? this.anchor : pos, pos);
    if (event.detail > 1) return;
    const drag = (move: MouseEvent) => this.select(this.anchor, this.view.posAt(move.clientX, move.clientY));
    const drop = () => {
      document.removeEventListener('mousemove', drag);
      document.removeEventListener('mouseup', drop);
    };
    document.addEventListener('mousemove', drag);
    document.addEventListener('mouseup', drop);
  }
}
