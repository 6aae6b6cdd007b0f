// Delete (F8, Delete) to the recycle bin on desktop drives, and permanently (Shift+F8, Shift+Delete)
// or wherever there is no recycle bin: a confirmation naming what goes, then the job and the report.

import { confirmBox } from '../ui/boxes';
import { pluralText, translateText } from '../ui/translate';
import type { WorkContext } from './work_context';
import { deleteItems } from './delete_items';
import { inArchive, takePlace, unmarkTaken } from './place';

const LISTED_NAMES = 6;

// The names a delete question shows: the first six, indented, and how many more there are.
export function listedNames(names: readonly string[]): string[] {
  const listed = names.slice(0, LISTED_NAMES).map((name) => `  ${name}`);
  if (names.length > LISTED_NAMES) listed.push('  ' + translateText('... and {n} more', { n: names.length - LISTED_NAMES }));
  return listed;
}

export async function removeTargets(ctx: WorkContext, permanent = false): Promise<void> {
  const place = takePlace(ctx.active);
  const { loc, names } = place;
  if (names.length === 0) return;
  const archived = inArchive(place);
  const trash = !permanent && !archived && loc.vfs.native === true;
  const listed = listedNames(names);
  const lastLine = archived ? '' : translateText(trash ? 'Items go to the recycle bin (Shift+Delete deletes permanently).' : 'Items are deleted permanently.');
  const title = translateText(trash ? 'Delete' : 'Delete permanently');
  const question = pluralText('Delete {n} item from {loc}?', 'Delete {n} items from {loc}?', names.length, { loc: place.text });
  if (!(await confirmBox(title, [question, ...listed, lastLine], title, true))) return;
  unmarkTaken(place);
  const result = await ctx.ops.runOp('Deleting', (job) => deleteItems(loc, names, job, { trash }), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report(trash ? 'Moved to recycle bin' : 'Deleted', result);
}
