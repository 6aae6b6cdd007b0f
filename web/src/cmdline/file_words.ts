// The command line's commands that make files and folders, on the items their words name: md and mkdir,
// touch, and edit with its kin. They work through the page's file systems, so they work on every drive, in
// zip files and in browser mode.

import { validName } from '../fs/valid_name';
import type { Vfs } from '../fs/vfs';
import type { WorkContext } from '../ops/work_context';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { translateText } from '../ui/translate';
import { openEditor } from '../viewer/editor';
import { problemOf } from './found_items';
import { entryOf, expandWords, listedFolderOf, nameInPanel, nameOf, type Operand } from './operands';
import { checkOptions } from './options';
import { isFolder } from './places';
import type { ShellWord } from './shell_words';
import { splitOptions } from './tokens';
import { checkName, pathNotFound, usageError } from './usage';

// The operands, every one checked before anything is made.
async function newItems(panel: PanelView, word: string, words: readonly ShellWord[], usage: string): Promise<Operand[]> {
  const { options, operands } = splitOptions(await expandWords(panel, words));
  checkOptions(word, options, usage);
  if (operands.length === 0) throw usageError(usage);
  for (const item of operands) checkName(item.unnamed ? translateText('Invalid name.') : validName(nameOf(item), item.vfs));
  return operands;
}

// The folder a new item goes into must be there.
async function checkParent(item: Operand): Promise<void> {
  if (!(await isFolder(item.vfs, item.path.slice(0, -1)))) throw new Error(problemOf(item, pathNotFound().message));
}

async function settle(ctx: WorkContext, panel: PanelView, items: readonly Operand[]): Promise<void> {
  for (const vfs of new Set<Vfs>(items.map((item) => item.vfs))) await vfs.flush?.();
  await ctx.refreshBoth();
  const shown = nameInPanel(panel, items[0]);
  if (shown !== null) panel.change((tab) => focusName(tab, shown));
}

// Each operand is a folder, made with the folders on its way; the cursor goes to the first that the panel shows.
export async function makeFolders(ctx: WorkContext, panel: PanelView, word: string, words: readonly ShellWord[]): Promise<void> {
  const folders = await newItems(panel, word, words, 'md <folder>');
  for (const folder of folders) await folder.vfs.mkdir(folder.path);
  await settle(ctx, panel, folders);
}

// Each operand is a file, made empty when it is not there; an existing item is left as it is, time included.
export async function touchFiles(ctx: WorkContext, panel: PanelView, words: readonly ShellWord[]): Promise<void> {
  const files = await newItems(panel, 'touch', words, 'touch <file>');
  for (const file of files) {
    await checkParent(file);
    if (file.folderOnly && (await entryOf(file)) === null) throw new Error(problemOf(file, pathNotFound().message));
  }
  for (const file of files) {
    if ((await file.vfs.stat(file.path)) === null) await file.vfs.write(file.path, new File([], nameOf(file), { lastModified: Date.now() }), { listed: listedFolderOf(panel, file) });
  }
  await settle(ctx, panel, files);
}

// One file; one not there yet opens as a new file.
export async function editFile(ctx: WorkContext, panel: PanelView, word: string, words: readonly ShellWord[]): Promise<void> {
  const usage = 'edit <file>';
  if (words.length !== 1 || words[0].text === '') throw usageError(usage);
  const files = await newItems(panel, word, words, usage);
  if (files.length !== 1) throw usageError(usage);
  const [file] = files;
  await checkParent(file);
  const existing = await file.vfs.stat(file.path);
  await openEditor(file.vfs, file.path.slice(0, -1), nameOf(file), existing === null, listedFolderOf(panel, file));
  await ctx.refreshBoth();
  const shown = nameInPanel(panel, file);
  if (shown !== null) panel.change((tab) => focusName(tab, shown));
}
