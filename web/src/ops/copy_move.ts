// Copy and move to the other panel (F5, F6), copy within the same folder under a new name (Shift+F5),
// and pasting the page's file clipboard: the question, then the engine as a job, then the report. Out of
// an archive the core reads, the core extracts instead.

import { confirmBox } from '../ui/boxes';
import { formDialog } from '../ui/form';
import { translateText } from '../ui/translate';
import type { WorkContext } from './work_context';
import { copyItems } from './copy_items';
import { validName } from '../fs/valid_name';
import { fixedLoc, takePlace, unmarkTaken, type TakenPlace } from './place';
import { currentRow, focusName, rowAfterLeaving } from '../panels/tab_cursor';

// The new name for one item, or null when the user closed the question or the name is refused.
async function askName(ctx: WorkContext, verb: string, key: string, name: string, target: TakenPlace, sameFolder: boolean): Promise<string | null> {
  const shownVerb = translateText(verb);
  const values = await formDialog(
    `${shownVerb} (${key})`,
    null,
    [{ name: 'name', label: translateText('{verb} "{name}" to {loc} as:', { verb: shownVerb, name, loc: target.text }), type: 'text', value: name, select: 'base' }],
    { ok: shownVerb },
  );
  if (!values) return null;
  const answer = String(values.name).trim();
  const problem = validName(answer, target.loc.vfs);
  if (problem) {
    ctx.toast(problem, 'error');
    return null;
  }
  if (sameFolder && answer === name) {
    ctx.toast(translateText('Choose a different name.'), 'error');
    return null;
  }
  return answer;
}

// Takes the items after the question where it can (out of an archive the core extracts); true when it did.
export type CopyOut = (ctx: WorkContext, source: TakenPlace, target: TakenPlace, move: boolean, rename: string | undefined) => Promise<boolean>;

export async function copyMove(ctx: WorkContext, move: boolean, sameFolder = false, copyOut?: CopyOut): Promise<void> {
  const source = takePlace(ctx.active);
  const target = sameFolder ? source : takePlace(ctx.other());
  const names = source.names;
  if (names.length === 0) {
    ctx.toast(translateText(move ? 'Nothing to move.' : 'Nothing to copy.'));
    return;
  }
  const verb = move ? 'Move' : 'Copy';
  let rename: string | undefined;
  if (names.length === 1) {
    const key = sameFolder ? translateText('same folder') : move ? 'F6' : 'F5';
    const answer = await askName(ctx, verb, key, names[0], target, sameFolder);
    if (answer === null) return;
    if (answer !== names[0]) rename = answer;
  } else {
    const shownVerb = translateText(verb);
    const lines = [translateText('From: {loc}', { loc: source.text }), translateText('To: {loc}', { loc: target.text })];
    if (!(await confirmBox(translateText('{verb} {n} items', { verb: shownVerb, n: names.length }), lines, shownVerb))) return;
  }
  if (copyOut && (await copyOut(ctx, source, target, move, rename))) return;
  const [from, to] = [source.loc, target.loc];
  const result = await ctx.ops.runOp(move ? 'Moving' : 'Copying', (job) => copyItems(from, names, to, job, { move, rename }), { bg: true });
  // a cursor that stood on what moved away stands on what followed it
  const leaving = move && source.panel.tab === source.tab ? currentRow(source.tab)?.name : undefined;
  const follower = leaving === undefined ? undefined : rowAfterLeaving(source.tab, names);
  await ctx.refreshBoth();
  if (leaving !== undefined && follower !== undefined && !source.tab.rowNamed(leaving)) {
    source.panel.change((tab) => focusName(tab, follower), source.tab);
  }
  // What failed or was not reached keeps its mark, to be tried again. Taken off once the panels are listed
  // again: the page then changes once.
  if (result.errors.length === 0 && !result.cancelled) unmarkTaken(source);
  ctx.ops.report(verb, result);
}

// A cut clip moves once and is gone; a copied one pastes again and again.
export async function pasteClip(ctx: WorkContext): Promise<void> {
  const clip = ctx.clip.current;
  if (!clip) {
    ctx.toast(translateText('Clipboard is empty.'));
    return;
  }
  const to = fixedLoc(ctx.active);
  const result = await ctx.ops.runOp(clip.cut ? 'Moving' : 'Copying', (job) => copyItems(clip.loc, clip.names, to, job, { move: clip.cut }), { bg: true });
  if (clip.cut && ctx.clip.current === clip) ctx.clip.current = null;
  await ctx.refreshBoth();
  ctx.ops.report(clip.cut ? 'Moved' : 'Copied', result);
}
