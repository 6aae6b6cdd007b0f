// del, erase and rm delete the files their words name (rm -r folders too); rd and rmdir remove folders that
// are empty. A folder given to the first, a file or a folder with something in it given to the second, and a
// name that is not there (unless -f says so is fine) are problems named in the report; the rest goes after
// one question, for good.

import { deleteItems } from '../ops/delete_items';
import { listedNames } from '../ops/remove_items';
import type { PanelView } from '../panels/panel_view';
import { confirmBox } from '../ui/boxes';
import { pluralText, translateText } from '../ui/translate';
import type { CmdlineContext } from './cmdline_context';
import { eachFolder, problemOf, sortOut, throwWithoutItems, type ItemCheck } from './found_items';
import { entryOf, expandWords, nameHere, type Operand } from './operands';
import { unlessSilent } from './places';
import type { ShellWord } from './shell_words';
import { checkOptions, givesOption } from './options';
import { splitOptions } from './tokens';
import { usageError } from './usage';

type DeleteKind = 'file' | 'any' | 'emptyFolder';

const DELETE_KINDS: Readonly<Record<string, DeleteKind>> = { rd: 'emptyFolder', rmdir: 'emptyFolder', rm: 'file', del: 'file', erase: 'file' };

// A link to a folder is deleted as the link it is.
const isFolder = (entry: { isDir: boolean; link?: boolean }) => entry.isDir && !entry.link;

function checkFor(kind: DeleteKind): ItemCheck {
  return async (operand: Operand) => {
    if (operand.unnamed) return problemOf(operand, translateText('Invalid name.'));
    const entry = await entryOf(operand);
    if (!entry) return 'missing';
    const name = operand.text;
    if (kind === 'file') return isFolder(entry) ? translateText('"{name}" is a folder', { name }) : null;
    if (kind === 'any') return null;
    if (!isFolder(entry)) return translateText('"{name}" is a file, not a folder', { name });
    const inside = await operand.vfs.list(operand.path).catch(unlessSilent([]));
    return inside.length > 0 ? problemOf(operand, translateText('The folder is not empty')) : null;
  };
}

export async function deleteNamed(ctx: CmdlineContext, panel: PanelView, word: string, words: readonly ShellWord[]): Promise<void> {
  const usage = `${word} <name or pattern>`;
  const { options, operands } = splitOptions(await expandWords(panel, words));
  checkOptions(word, options, usage);
  if (operands.length === 0) throw usageError(usage);
  const kind = word === 'rm' && givesOption(options, 'rR', 'recursive') ? 'any' : DELETE_KINDS[word];
  const force = givesOption(options, 'f', 'force');
  const found = await sortOut(operands, checkFor(kind), force);
  if (force && found.items.length === 0 && found.problems.length === 0) return;
  throwWithoutItems(found);
  const title = translateText('Delete');
  const question = pluralText('Delete {n} item from {loc}?', 'Delete {n} items from {loc}?', found.items.length, { loc: panel.describeLoc() });
  if (!(await confirmBox(title, [question, ...listedNames(found.items.map((item) => nameHere(panel, item)))], title, true))) return;
  const emptyFolder = kind === 'emptyFolder';
  const result = await ctx.ops.runOp('Deleting', (job) => eachFolder(panel, found, (loc, names) => deleteItems(loc, names, job, { emptyFolder })), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Deleted', result);
}
