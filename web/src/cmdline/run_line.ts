// Running the command line: the line is stored in the history, then either one of the built-in
// commands works on the active panel, or the core runs it as a program in the panel's folder.

import { isDesktop } from '../fs/core_calls';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';
import type { CmdlineContext } from './cmdline_context';
import { deleteNamed } from './delete_words';
import { editFile, makeFolders, touchFiles } from './file_words';
import { showCommandHelp } from './help_box';
import { entryOf, expandWords, nameInPanel } from './operands';
import { goFramesRemembering, resolveDir } from './places';
import { isGlob } from './shell_globs';
import { parseCommand, splitOptions, type ParsedCommand } from './tokens';
import { copyMoveRename } from './transfer_words';
import { fileNotFound, usageError } from './usage';

type Builtin = (ctx: CmdlineContext, panel: PanelView, command: ParsedCommand, line: string) => Promise<void>;

// "cd /d E:/x" is cmd's way of changing the drive too; "cd" alone tells where the panel is.
async function changeDir(ctx: CmdlineContext, panel: PanelView, { words }: ParsedCommand): Promise<void> {
  const operands = words[0]?.text.toLowerCase() === '/d' ? words.slice(1) : words;
  if (operands.length === 0) {
    ctx.toast(panel.promptPath());
    return;
  }
  const [target] = operands;
  if (operands.length > 1 || target.text.startsWith('-')) throw usageError('cd <path>');
  await goFramesRemembering(ctx, panel, await resolveDir(ctx, target.text, panel, target.home));
}

// A bare "ls" or "dir" reloads both panels; with one path it moves the panel without remembering the
// folder left on the old drive. With options, more words or a pattern they are the system's programs.
async function listDir(ctx: CmdlineContext, panel: PanelView, { cmd, words }: ParsedCommand, line: string): Promise<void> {
  if (words.length === 0) return ctx.refreshBoth();
  const [target] = words;
  const onePath = words.length === 1 && !target.text.startsWith('-') && !isGlob(target.pattern);
  if (cmd !== 'refresh' && !onePath) return runProgram(ctx, panel, line, cmd);
  await panel.navigation.goFrames(await resolveDir(ctx, target.text, panel, target.home));
}

// The first file the word names in the panel's folder gets the cursor and is viewed; without a word, the
// panel's first file. Viewing takes no option: "-x" is one, and "./-x" names the file -x.
async function viewFile(ctx: CmdlineContext, panel: PanelView, { cmd, words }: ParsedCommand): Promise<void> {
  const { options, operands } = splitOptions(words);
  if (options.length > 0 || operands.length > 1) throw usageError(`${cmd} <file>`);
  let name: string | undefined;
  if (operands.length === 0) {
    name = panel.tab.entries.find((row) => !row.up && !row.isDir)?.name;
  } else {
    for (const operand of await expandWords(panel, operands)) {
      const shown = nameInPanel(panel, operand);
      if (shown !== null && operand.path.length === panel.loc.path.length + 1 && (await entryOf(operand))?.isDir === false) {
        name = shown;
        break;
      }
    }
  }
  if (name === undefined) throw fileNotFound();
  const found = name;
  panel.change((tab) => focusName(tab, found));
  await ctx.exec('view');
}

// "notepad" and "code" are the desktop's own programs; the other words open the page's editor.
async function edit(ctx: CmdlineContext, panel: PanelView, { cmd, words }: ParsedCommand, line: string): Promise<void> {
  if (isDesktop() && (cmd === 'notepad' || cmd === 'code')) return runProgram(ctx, panel, line);
  await editFile(ctx, panel, cmd, words);
}

const BUILTIN_WORDS: readonly (readonly [readonly string[], Builtin])[] = [
  [['cd', 'chdir'], changeDir],
  [['dir', 'ls', 'refresh'], listDir],
  [['cls', 'clear'], (ctx) => ctx.refreshBoth()],
  [['md', 'mkdir'], (ctx, panel, { cmd, words }) => makeFolders(ctx, panel, cmd, words)],
  [['touch'], (ctx, panel, { words }) => touchFiles(ctx, panel, words)],
  [['rd', 'rmdir', 'del', 'erase', 'rm'], (ctx, panel, { cmd, words }) => deleteNamed(ctx, panel, cmd, words)],
  [['ren', 'rename', 'copy', 'cp', 'move', 'mv'], (ctx, panel, { cmd, words }) => copyMoveRename(ctx, panel, cmd, words)],
  [['type', 'view', 'more'], viewFile],
  [['edit', 'notepad', 'nano', 'vi', 'vim', 'code'], edit],
  [['help', '?'], () => showCommandHelp()],
  [['term', 'terminal', 'shell'], (ctx) => ctx.exec('sys.terminal')],
  [['exit', 'quit'], (ctx) => ctx.exec('app.quit')],
];

const BUILTINS = new Map<string, Builtin>(BUILTIN_WORDS.flatMap(([words, run]) => words.map((word) => [word, run] as const)));

// Only a folder of a desktop drive, outside archives, can run a program; the line goes to the core
// exactly as typed. Both panels are listed again when it ends; a program that ends with a status other than 0
// (127: the shell found no such program) or by a signal fails the line with that.
export async function runProgram(ctx: CmdlineContext, panel: PanelView, line: string, word = ''): Promise<void> {
  const { vfs, path } = panel.loc;
  if (vfs.run && panel.tab.frames.length === 1) {
    try {
      await vfs.run([...path], line, () => ctx.toast(translateText('Started: {cmd}', { cmd: line })));
    } finally {
      // what the program made or changed is shown, however it ended
      await ctx.refreshBoth();
    }
    return;
  }
  const reason = isDesktop() ? translateText('(Programs cannot be started inside an archive.)') : translateText('(Programs can only be run by the desktop app.)');
  throw new Error(`${translateText("'{cmd}' is not recognized as a command. Type help for the list.", { cmd: word || line })} ${reason}`);
}

export async function runCommandLine(ctx: CmdlineContext, line: string): Promise<void> {
  const panel = ctx.active;
  const command = parseCommand(line);
  if (/^[a-z]:$/.test(command.cmd) && command.words.length === 0 && !command.shellOnly) {
    await goFramesRemembering(ctx, panel, await resolveDir(ctx, command.cmd, panel));
    return;
  }
  const run = BUILTINS.get(command.cmd);
  // A line the shell reads as more than one command with its words ("touch a; touch b", "touch x && ls >
  // y") is the shell's whole, whatever word it starts with.
  if (run && !command.shellOnly) await run(ctx, panel, command, line.trim());
  else await runProgram(ctx, panel, line.trim(), run ? '' : command.cmd);
}

// Empties the line first; the line goes into the history whether it works or not.
export async function submitCmd(ctx: CmdlineContext): Promise<void> {
  const line = ctx.cmdline.text.trim();
  ctx.cmdline.set('');
  if (line === '') return;
  ctx.cmdline.remember(line);
  try {
    await runCommandLine(ctx, line);
  } catch (error) {
    if (isCancel(error)) return;
    ctx.toast(errorText(error), 'error');
  }
}
