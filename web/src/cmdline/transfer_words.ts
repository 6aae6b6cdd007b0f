// copy, cp, move and mv take the items their words name into a folder, or one item to a new name; ren and
// rename give one item a new name beside it. The last word is the destination, after every pattern has
// been matched, as /bin/sh hands them over.

import { validName } from '../fs/valid_name';
import type { FolderLoc } from '../fs/vfs';
import { copyItems } from '../ops/copy_items';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { translateText } from '../ui/translate';
import type { CmdlineContext } from './cmdline_context';
import { eachFolder, problemOf, sortOut, throwWithoutItems, type FoundItems } from './found_items';
import { entryOf, expandWords, nameInPanel, nameOf, parentOf, type Operand } from './operands';
import { checkOptions } from './options';
import { isFolder, resolveDir } from './places';
import type { ShellWord } from './shell_words';
import { splitDrive, splitOptions } from './tokens';
import { checkName, pathNotFound, usageError } from './usage';

async function present(operand: Operand): Promise<string | null | 'missing'> {
  if (operand.unnamed) return problemOf(operand, translateText('Invalid name.'));
  return (await entryOf(operand)) ? null : 'missing';
}

interface Destination {
  to: FolderLoc;
  rename?: string;
}

// Into the folder the destination names (one on another drive by its letter, "D:/x"); else, for one item, a
// new name in a folder that is there.
async function destinationOf(ctx: CmdlineContext, panel: PanelView, target: Operand, sources: number): Promise<Destination> {
  if ((await entryOf(target))?.isDir) return { to: { vfs: target.vfs, path: target.path } };
  if (splitDrive(target.text).letter !== undefined) {
    const frames = await resolveDir(ctx, target.text, panel).catch(() => null);
    if (frames) {
      const last = frames[frames.length - 1];
      return { to: { vfs: last.vfs, path: [...last.path] } };
    }
  }
  const parent = parentOf(panel, target);
  if (sources !== 1 || target.unnamed || target.folderOnly || !(await isFolder(parent.vfs, parent.path))) throw pathNotFound();
  checkName(validName(nameOf(target), target.vfs));
  return { to: parent, rename: nameOf(target) };
}

async function copyOrMove(ctx: CmdlineContext, panel: PanelView, move: boolean, found: FoundItems, target: Operand): Promise<void> {
  const { to, rename } = await destinationOf(ctx, panel, target, found.items.length);
  const verb = move ? 'Moving' : 'Copying';
  const result = await ctx.ops.runOp(verb, (job) => eachFolder(panel, found, (from, names) => copyItems(from, names, to, job, { move, rename })), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report(move ? 'Move' : 'Copy', result);
}

async function renameOne(ctx: CmdlineContext, panel: PanelView, found: FoundItems, target: Operand): Promise<void> {
  if (found.problems.length > 0) throw new Error(found.problems.join('\n'));
  const [source] = found.items;
  const name = target.text;
  if (found.items.length > 1 || name.includes('/')) throw usageError('ren <name> <new name>');
  const loc = parentOf(panel, source);
  checkName(validName(name, loc.vfs));
  if ((await loc.vfs.stat([...loc.path, name])) !== null) throw new Error(translateText('"{name}" already exists.', { name }));
  const result = await ctx.ops.runOp('Renaming', (job) => copyItems(loc, [nameOf(source)], loc, job, { move: true, rename: name }));
  await ctx.refreshBoth();
  if (nameInPanel(panel, source) !== null) panel.change((tab) => focusName(tab, name));
  if (result.errors.length > 0) ctx.ops.report('Rename', result);
}

export async function copyMoveRename(ctx: CmdlineContext, panel: PanelView, word: string, words: readonly ShellWord[]): Promise<void> {
  const usage = `${word} <source> <destination>`;
  const { options, operands } = splitOptions(await expandWords(panel, words));
  checkOptions(word, options, usage);
  if (operands.length < 2) throw usageError(usage);
  const target = operands[operands.length - 1];
  const sources = await sortOut(operands.slice(0, -1), present);
  throwWithoutItems(sources);
  if (word === 'ren' || word === 'rename') return renameOne(ctx, panel, sources, target);
  return copyOrMove(ctx, panel, word === 'move' || word === 'mv', sources, target);
}
