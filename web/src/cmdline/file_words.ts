// The command line's file commands, on the active panel's folder: md, touch, del and its kin, ren,
// copy and move, edit. They work through the page's file systems, so they work on every drive, in
// zip files and in browser mode.

import type { WorkContext } from '../ops/work_context';
import { startAtHome } from '../fs/home_folder';
import { copyItems } from '../ops/copy_items';
import { deleteItems } from '../ops/delete_items';
import { validName } from '../ops/valid_name';
import { fixedLoc } from '../ops/place';
import { listedNames } from '../ops/remove_items';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { confirmBox } from '../ui/boxes';
import { pluralText, translateText } from '../ui/translate';
import { openEditor } from '../viewer/editor';
import { matchNames, resolveDir, type NameKind } from './places';
import { splitPath, unquoteWhole } from './tokens';
import { checkName, fileNotFound, usageError } from './usage';

// The names matched by any of the patterns, each once, in the order found.
function namesMatching(panel: PanelView, patterns: readonly string[], kind: NameKind): string[] {
  const names = new Set<string>();
  for (const pattern of patterns) for (const name of matchNames(panel, pattern, kind)) names.add(name);
  if (names.size === 0) throw fileNotFound();
  return [...names];
}

async function settle(ctx: WorkContext, panel: PanelView, vfs: { flush?(): Promise<void> }, focus: string): Promise<void> {
  await vfs.flush?.();
  await ctx.refreshBoth();
  panel.change((tab) => focusName(tab, focus));
}

// "md ~/x" makes x in the home folder; any other path is taken in the panel's folder.
export async function makeFolders(ctx: WorkContext, panel: PanelView, arg: string): Promise<void> {
  const typed = unquoteWhole(arg);
  const atHome = await startAtHome(typed);
  const parts = splitPath(atHome?.rest ?? typed);
  if (parts.length === 0) throw usageError('md <folder>');
  const loc = atHome?.home ?? fixedLoc(panel);
  for (const part of parts) checkName(validName(part, loc.vfs));
  await loc.vfs.mkdir([...loc.path, ...parts]);
  await settle(ctx, panel, loc.vfs, parts[0]);
}

// An existing item is left as it is, time included.
export async function touchFile(ctx: WorkContext, panel: PanelView, args: readonly string[]): Promise<void> {
  if (args.length === 0) throw usageError('touch <file>');
  const name = args[0];
  const loc = fixedLoc(panel);
  checkName(validName(name, loc.vfs));
  const path = [...loc.path, name];
  if ((await loc.vfs.stat(path)) === null) await loc.vfs.write(path, new File([], name, { lastModified: Date.now() }));
  await settle(ctx, panel, loc.vfs, name);
}

const DELETE_KINDS: Readonly<Record<string, NameKind>> = { rd: 'dir', rmdir: 'dir', rm: 'any', del: 'file', erase: 'file' };

// Nothing goes to the recycle bin.
export async function deleteMatching(ctx: WorkContext, panel: PanelView, word: string, args: readonly string[]): Promise<void> {
  if (args.length === 0) throw usageError(`${word} <name or pattern>`);
  const names = namesMatching(panel, args, DELETE_KINDS[word]);
  const loc = fixedLoc(panel);
  const title = translateText('Delete');
  const question = pluralText('Delete {n} item from {loc}?', 'Delete {n} items from {loc}?', names.length, { loc: panel.describeLoc() });
  if (!(await confirmBox(title, [question, ...listedNames(names)], title, true))) return;
  const result = await ctx.ops.runOp('Deleting', (job) => deleteItems(loc, names, job), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Deleted', result);
}

async function renameOne(ctx: WorkContext, panel: PanelView, sources: readonly string[], target: string): Promise<void> {
  if (sources.length > 1 || /[/\\]/.test(target)) throw usageError('ren <name> <new name>');
  const loc = fixedLoc(panel);
  checkName(validName(target, loc.vfs));
  if ((await loc.vfs.stat([...loc.path, target])) !== null) throw new Error(translateText('"{name}" already exists.', { name: target }));
  const result = await ctx.ops.runOp('Renaming', (job) => copyItems(loc, sources, loc, job, { move: true, rename: target }));
  await ctx.refreshBoth();
  panel.change((tab) => focusName(tab, target));
  if (result.errors.length > 0) ctx.ops.report('Rename', result);
}

// Into a folder when the destination names one; else, for one source, under a new name beside it.
async function copyOrMove(ctx: WorkContext, panel: PanelView, move: boolean, sources: readonly string[], target: string): Promise<void> {
  const from = fixedLoc(panel);
  const frames = await resolveDir(ctx, target, panel).catch(() => null);
  let rename: string | undefined;
  let to = from;
  if (frames) {
    const last = frames[frames.length - 1];
    to = { vfs: last.vfs, path: [...last.path] };
  } else if (sources.length === 1 && !/[/\\:]/.test(target)) {
    checkName(validName(target, from.vfs));
    rename = target;
  } else {
    throw new Error(translateText('The system cannot find the path specified.'));
  }
  const result = await ctx.ops.runOp(move ? 'Moving' : 'Copying', (job) => copyItems(from, sources, to, job, { move, rename }), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report(move ? 'Move' : 'Copy', result);
}

export async function copyMoveRename(ctx: WorkContext, panel: PanelView, word: string, args: readonly string[]): Promise<void> {
  if (args.length < 2) throw usageError(`${word} <source> <destination>`);
  const target = args[args.length - 1];
  const sources = namesMatching(panel, args.slice(0, -1), 'any');
  if (word === 'ren' || word === 'rename') return renameOne(ctx, panel, sources, target);
  return copyOrMove(ctx, panel, word === 'move' || word === 'mv', sources, target);
}

// The whole argument is one name, blanks included; a name not there yet opens as a new file.
export async function editFile(ctx: WorkContext, panel: PanelView, arg: string): Promise<void> {
  const name = unquoteWhole(arg);
  if (name === '') throw usageError('edit <file>');
  const loc = fixedLoc(panel);
  checkName(validName(name, loc.vfs));
  const existing = await loc.vfs.stat([...loc.path, name]);
  await openEditor(loc.vfs, loc.path, name, existing === null);
  await ctx.refreshBoth();
  panel.change((tab) => focusName(tab, name));
}
