// The command line's file commands, on the active panel's folder: md, touch, del and its kin, ren,
// copy and move, edit. They work through the page's file systems, so they work on every drive, in
// zip files and in browser mode.

import type { WorkContext } from '../ops/work_context';
import { startAtHome } from '../fs/home_folder';
import { copyItems } from '../ops/copy_items';
import { deleteItems } from '../ops/delete_items';
import { validName } from '../fs/valid_name';
import { fixedLoc } from '../ops/place';
import { listedNames } from '../ops/remove_items';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { confirmBox } from '../ui/boxes';
import { pluralText, translateText } from '../ui/translate';
import { openEditor } from '../viewer/editor';
import { matchNames, resolveDir, type NameKind } from './places';
import { hasSeparator, knownOptions, localName, splitLeadingOptions, splitOptions, splitPath, unquoteWhole } from './tokens';
import { checkName, fileNotFound, usageError } from './usage';

// The options a command takes: only those that ask for what it does anyway (md makes the parents,
// rm and cp take folders whole, and every command that could replace a file asks first).
const OPTIONS: Readonly<Record<string, readonly [string, readonly string[]]>> = {
  md: ['p', ['parents']],
  mkdir: ['p', ['parents']],
  rm: ['rRf', ['recursive', 'force']],
  del: ['f', ['force']],
  erase: ['f', ['force']],
  copy: ['rR', ['recursive']],
  cp: ['rR', ['recursive']],
  move: ['f', ['force']],
  mv: ['f', ['force']],
};

// An argument that starts with "-" is an option, never a name ("./-x" names -x); one the command does
// not take is a usage error.
function checkOptions(word: string, options: readonly string[], usage: string): void {
  const [letters, words] = OPTIONS[word] ?? ['', []];
  if (!knownOptions(options, letters, words)) throw usageError(usage);
}

// The names matched by any of the patterns, each once, in the order found.
function namesMatching(panel: PanelView, patterns: readonly string[], kind: NameKind): string[] {
  const names = new Set<string>();
  for (const pattern of patterns) for (const name of matchNames(panel, pattern, kind)) names.add(name);
  if (names.size === 0) throw fileNotFound();
  return [...names];
}

async function settle(ctx: WorkContext, panel: PanelView, written: ReadonlySet<{ flush?(): Promise<void> }>, focus: string): Promise<void> {
  for (const vfs of written) await vfs.flush?.();
  await ctx.refreshBoth();
  panel.change((tab) => focusName(tab, focus));
}

// Each operand is a folder, made with the folders on its way; "md ~/x" makes x in the home folder, any other
// path is taken in the panel's folder. Every name is checked before any folder is made.
export async function makeFolders(ctx: WorkContext, panel: PanelView, word: string, args: readonly string[]): Promise<void> {
  const { options, operands } = splitOptions(args);
  checkOptions(word, options, 'md <folder>');
  const folders = await Promise.all(
    operands.map(async (operand) => {
      const atHome = await startAtHome(operand);
      const loc = atHome?.home ?? fixedLoc(panel);
      return { loc, parts: splitPath(atHome?.rest ?? operand, loc.vfs) };
    }),
  );
  if (folders.length === 0 || folders.some(({ parts }) => parts.length === 0)) throw usageError('md <folder>');
  for (const { loc, parts } of folders) for (const part of parts) checkName(validName(part, loc.vfs));
  for (const { loc, parts } of folders) await loc.vfs.mkdir([...loc.path, ...parts]);
  await settle(ctx, panel, new Set(folders.map(({ loc }) => loc.vfs)), folders[0].parts[0]);
}

// Each operand is a file, made empty when it is not there; an existing item is left as it is, time included.
export async function touchFiles(ctx: WorkContext, panel: PanelView, args: readonly string[]): Promise<void> {
  const { options, operands } = splitOptions(args);
  checkOptions('touch', options, 'touch <file>');
  if (operands.length === 0) throw usageError('touch <file>');
  const names = operands.map(localName);
  const loc = fixedLoc(panel);
  for (const name of names) checkName(validName(name, loc.vfs));
  for (const name of names) {
    const path = [...loc.path, name];
    if ((await loc.vfs.stat(path)) === null) await loc.vfs.write(path, new File([], name, { lastModified: Date.now() }), { listed: loc.listed });
  }
  await settle(ctx, panel, new Set([loc.vfs]), names[0]);
}

const DELETE_KINDS: Readonly<Record<string, NameKind>> = { rd: 'dir', rmdir: 'dir', rm: 'any', del: 'file', erase: 'file' };

// Nothing goes to the recycle bin.
export async function deleteMatching(ctx: WorkContext, panel: PanelView, word: string, args: readonly string[]): Promise<void> {
  const usage = `${word} <name or pattern>`;
  const { options, operands } = splitOptions(args);
  checkOptions(word, options, usage);
  if (operands.length === 0) throw usageError(usage);
  const names = namesMatching(panel, operands, DELETE_KINDS[word]);
  const loc = fixedLoc(panel);
  const title = translateText('Delete');
  const question = pluralText('Delete {n} item from {loc}?', 'Delete {n} items from {loc}?', names.length, { loc: panel.describeLoc() });
  if (!(await confirmBox(title, [question, ...listedNames(names)], title, true))) return;
  const result = await ctx.ops.runOp('Deleting', (job) => deleteItems(loc, names, job), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Deleted', result);
}

async function renameOne(ctx: WorkContext, panel: PanelView, sources: readonly string[], target: string): Promise<void> {
  const loc = fixedLoc(panel);
  if (sources.length > 1 || hasSeparator(target, loc.vfs)) throw usageError('ren <name> <new name>');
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
  } else if (sources.length === 1 && !hasSeparator(target, from.vfs)) {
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
  const usage = `${word} <source> <destination>`;
  const { options, operands } = splitOptions(args);
  checkOptions(word, options, usage);
  if (operands.length < 2) throw usageError(usage);
  const target = localName(operands[operands.length - 1]);
  const sources = namesMatching(panel, operands.slice(0, -1), 'any');
  if (word === 'ren' || word === 'rename') return renameOne(ctx, panel, sources, target);
  return copyOrMove(ctx, panel, word === 'move' || word === 'mv', sources, target);
}

// The whole argument is one name, blanks included; a name not there yet opens as a new file.
export async function editFile(ctx: WorkContext, panel: PanelView, arg: string): Promise<void> {
  const { options, rest } = splitLeadingOptions(arg);
  checkOptions('edit', options, 'edit <file>');
  const name = localName(unquoteWhole(rest));
  if (name === '') throw usageError('edit <file>');
  const loc = fixedLoc(panel);
  checkName(validName(name, loc.vfs));
  const existing = await loc.vfs.stat([...loc.path, name]);
  await openEditor(loc.vfs, loc.path, name, existing === null, loc.listed);
  await ctx.refreshBoth();
  panel.change((tab) => focusName(tab, name));
}
