// The editor's lines: replacing ranges across lines, the caret steps, and undo steps grouped as typed.
import { describe, expect, it } from 'vitest';
import { EditHistory, endAfter, type EditStep } from '../src/viewer/edit_history';
import { TextLines, type Pos } from '../src/viewer/text_lines';

const at = (line: number, ch: number): Pos => ({ line, ch });

describe('TextLines', () => {
  it.each([
    ['a line break typed in a line', 'ab', at(0, 1), at(0, 1), '\n', 'a\nb', at(1, 0)],
    ['a range over three lines', 'one\ntwo\nthree', at(0, 2), at(2, 3), 'X', 'onXee', at(0, 3)],
    ['two lines in place of one character', 'abc', at(0, 1), at(0, 2), '1\n2', 'a1\n2c', at(1, 1)],
    ['a whole text removed', 'a\nb\n', at(0, 0), at(2, 0), '', '', at(0, 0)],
  ])('replace: %s', (_, text, from, to, inserted, result, end) => {
    const doc = new TextLines(text);
    const removed = doc.slice(from, to);
    expect([doc.replace(from, to, inserted), doc.text()]).toEqual([end, result]);
    expect(endAfter(from, inserted)).toEqual(end);
    doc.replace(from, end, removed);
    expect(doc.text()).toBe(text);
  });

  it.each([
    ['char right over a surrogate pair', (d: TextLines) => d.charStep(at(0, 1), 1), at(0, 3)],
    ['char left over a surrogate pair', (d: TextLines) => d.charStep(at(0, 3), -1), at(0, 1)],
    ['char right at a line end', (d: TextLines) => d.charStep(at(0, 6), 1), at(1, 0)],
    ['char left at the start stays', (d: TextLines) => d.charStep(at(0, 0), -1), at(0, 0)],
    ['word right past the word', (d: TextLines) => d.wordStep(at(1, 0), 1), at(1, 3)],
    ['word left to its start', (d: TextLines) => d.wordStep(at(1, 9), -1), at(1, 4)],
    ['word left at a line start goes up', (d: TextLines) => d.wordStep(at(1, 0), -1), at(0, 6)],
  ])('%s', (_, step, pos) => {
    expect(step(new TextLines('a😀 bc\nfoo barbaz'))).toEqual(pos);
  });

  it.each([
    ['a family emoji of five code points', 'a\u{1f468}\u200d\u{1f469}\u200d\u{1f467}b', [0, 1, 9, 10], 5],
    ['a letter with two combining accents', 'e\u0301\u0323x', [0, 3, 4], 2],
    ['flags: regional indicators pair up', '\u{1f1e9}\u{1f1ea}\u{1f1eb}\u{1f1f7}', [0, 4, 8], 6],
    ['a Hangul syllable of three jamo', '\u1100\u1161\u11a8!', [0, 3, 4], 2],
  ])('steps over %s as one character both ways', (_, line, stops, inside) => {
    const doc = new TextLines(line);
    const forth = [0];
    for (let pos = at(0, 0); pos.ch < line.length; ) forth.push((pos = doc.charStep(pos, 1)).ch);
    const back = [line.length];
    for (let pos = at(0, line.length); pos.ch > 0; ) back.push((pos = doc.charStep(pos, -1)).ch);
    const start = stops.filter((stop) => stop < inside).at(-1);
    expect([forth, back.reverse(), doc.clip(at(0, inside)).ch]).toEqual([stops, stops, start]);
  });

  it('finds the clusters of a flag far into a long run of them, and beyond the reach of one look', () => {
    const flags = '\u{1f1e9}\u{1f1ea}'.repeat(100);
    const doc = new TextLines('x' + flags);
    expect([doc.charStep(at(0, 1 + 4 * 60), 1).ch, doc.charStep(at(0, 1 + 4 * 60), -1).ch]).toEqual([1 + 4 * 61, 1 + 4 * 59]);
  });

  it('a double click takes the word or the run of other characters', () => {
    const doc = new TextLines('let x  = 10;');
    expect([doc.wordAround(at(0, 1)), doc.wordAround(at(0, 6))]).toEqual([[at(0, 0), at(0, 3)], [at(0, 5), at(0, 9)]]);
  });
});

describe('EditHistory', () => {
  const typed = (ch: number, text: string): EditStep => ({
    from: at(0, ch), removed: '', inserted: text, before: { anchor: at(0, ch), head: at(0, ch) }, after: { anchor: at(0, ch + 1), head: at(0, ch + 1) },
  });

  it('joins characters typed one after another into one step until the caret moves', () => {
    const history = new EditHistory();
    history.record(typed(0, 'a'), 'type');
    history.record(typed(1, 'b'), 'type');
    history.close();
    history.record(typed(2, 'c'), 'type');
    expect([history.takeUndo()?.inserted, history.takeUndo()?.inserted, history.takeUndo()]).toEqual(['c', 'ab', undefined]);
    expect(history.takeRedo()?.inserted).toBe('ab');
  });

  it('joins Backspaces into one step that removes the text in reading order; a new edit drops the redo steps', () => {
    const history = new EditHistory();
    const back = (ch: number, removed: string): EditStep => ({ from: at(0, ch), removed, inserted: '', before: { anchor: at(0, ch + 1), head: at(0, ch + 1) }, after: { anchor: at(0, ch), head: at(0, ch) } });
    history.record(back(2, 'c'), 'delete');
    history.record(back(1, 'b'), 'delete');
    const step = history.takeUndo()!;
    expect([step.from, step.removed, step.before.head]).toEqual([at(0, 1), 'bc', at(0, 3)]);
    history.record(typed(0, 'x'), 'type');
    expect(history.takeRedo()).toBeUndefined();
  });
});
