import { describe, expect, it } from 'vitest';
import { existsAction, ExistsAnswers, type ExistsAction } from '../src/ops/exists_decision';
import type { ConflictChoice } from '../src/ui/file_exists';

// answer, the action on a newer file, on a file not newer, and whether later taken names are still asked
const TABLE: [ConflictChoice, ExistsAction, ExistsAction, boolean][] = [
  ['overwrite', 'write', 'write', true],
  ['skip', 'skip', 'skip', true],
  ['overwriteAll', 'write', 'write', false],
  ['skipAll', 'skip', 'skip', false],
  ['older', 'write', 'skip', false],
  ['rename', 'keepBoth', 'keepBoth', true],
  ['renameAll', 'keepBoth', 'keepBoth', false],
  ['cancel', 'cancel', 'cancel', true],
];

describe('the answers to a taken name', () => {
  it.each(TABLE)('%s: %s on a newer file, %s on an older one', (answer, onNewer, onOlder) => {
    expect([existsAction(answer, true), existsAction(answer, false)]).toEqual([onNewer, onOlder]);
  });

  it.each(TABLE)('%s decides the later names as the table says, asking again only where it holds for one file', async (answer, onNewer, onOlder, asksAgain) => {
    const answers = new ExistsAnswers();
    const asked: ConflictChoice[] = [];
    const ask = (reply: ConflictChoice) => () => {
      asked.push(reply);
      return Promise.resolve(reply);
    };
    expect(answers.held(true)).toBeNull();
    expect(await answers.decide(ask(answer), true)).toBe(onNewer);
    // a later file, older than its target, answered "skip" when asked
    const later = await answers.decide(ask('skip'), false);
    expect(asked).toEqual(asksAgain ? [answer, 'skip'] : [answer]);
    expect(later).toBe(asksAgain ? 'skip' : onOlder);
    expect(answers.held(true)).toBe(asksAgain ? null : onNewer);
  });
});
