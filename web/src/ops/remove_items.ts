// Delete (F8, Delete) to the recycle bin on desktop drives, and permanently (Shift+F8, Shift+Delete)
// or wherever there is no recycle bin: a confirmation naming what goes, then the job and the report.

import { unmarkNames } from '../panels/tab_marks';
import { confirmBox } from '../ui/boxes';
import { pluralText, translateText } from '../ui/translate';
import type { WorkContext } from './work_context';
import { deleteItems } from './delete_items';
import { fixedLoc } from './place';

const LISTED_NAMES = 6;

// The names a delete question shows: the first six, indented, and how many more there are.
export function listedNames(names: readonly string[]): string[] {
  const listed = names.slice(0, LISTED_NAMES).map((name) => `  ${name}`);
  if (names.length > LISTED_NAMES) listed.push('  ' + translateText('... and {n} more', { n: names.length - LISTED_NAMES }));
  return listed;
}

export async function removeTargets(ctx: WorkContext, permanent = false): Promise<void> {
  const panel = ctx.active;
  const names = panel.targets();
  if (names.length === 0) return;
  const inArchive = panel.tab.frames.length > 1;
  const trash = !permanent && !inArchive && panel.loc.vfs.native === true;
  const listed = listedNames(names);
  const lastLine = inArchive ? '' : translateText(trash ? 'Items go to the recycle bin (Shift+Delete deletes permanently).' : 'Items are deleted permanently.');
  const title = translateText(trash ? 'Delete' : 'Delete permanently');
  const question = pluralText('Delete {n} item from {loc}?', 'Delete {n} items from {loc}?', names.length, { loc: panel.describeLoc() });
  if (!(await confirmBox(title, [question, ...listed, lastLine], title, true))) return;
  const loc = fixedLoc(panel);
  panel.change((tab) => unmarkNames(tab, names));
  const result = await ctx.ops.runOp('Deleting', (job) => deleteItems(loc, names, job, { trash }), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report(trash ? 'Moved to recycle bin' : 'Deleted', result);
}
