// Running the command line: the line is stored in the history, then either one of the built-in
// commands works on the active panel, or the core runs it as a program in the panel's folder.

import { isDesktop } from '../fs/core_calls';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';
import type { CmdlineContext } from './cmdline_context';
import { copyMoveRename, deleteMatching, editFile, makeFolders, touchFiles } from './file_words';
import { showCommandHelp } from './help_box';
import { goFramesRemembering, matchNames, resolveDir } from './places';
import { holdsShellSyntax, parseCommand, splitLeadingOptions, unquotePair, type ParsedCommand } from './tokens';
import { fileNotFound, usageError } from './usage';

type Builtin = (ctx: CmdlineContext, panel: PanelView, command: ParsedCommand, line: string) => Promise<void>;

async function changeDir(ctx: CmdlineContext, panel: PanelView, { arg }: ParsedCommand): Promise<void> {
  const target = arg.replace(/^\/d\s+/i, '');
  if (target === '') {
    ctx.toast(panel.promptPath());
    return;
  }
  if (target.startsWith('-')) throw usageError('cd <path>');
  await goFramesRemembering(ctx, panel, await resolveDir(ctx, unquotePair(target), panel));
}

// Anything /bin/sh would read differently from a plain path: a redirection, a pipe, a list, an
// expansion, a pattern.
const SHELL_SYNTAX = /[|&;<>()$`*?[\]{}]/;

// A bare "ls" or "dir" reloads both panels; with one path it moves the panel without remembering the
// folder left on the old drive. With options, more words or the shell's syntax they are the system's
// programs.
async function listDir(ctx: CmdlineContext, panel: PanelView, { cmd, arg, args }: ParsedCommand, line: string): Promise<void> {
  if (arg === '') return ctx.refreshBoth();
  const onePath = args.length === 1 && !args[0].startsWith('-') && !SHELL_SYNTAX.test(arg);
  if (cmd !== 'refresh' && !onePath) return runProgram(ctx, panel, line, cmd);
  await panel.navigation.goFrames(await resolveDir(ctx, unquotePair(arg), panel));
}

// Viewing takes no option: "-x" is one, and "./-x" names the file -x.
async function viewFile(ctx: CmdlineContext, panel: PanelView, { cmd, arg }: ParsedCommand): Promise<void> {
  const { options, rest } = splitLeadingOptions(arg);
  if (options.length > 0) throw usageError(`${cmd} <file>`);
  const [name] = matchNames(panel, unquotePair(rest), 'file');
  if (name === undefined) throw fileNotFound();
  panel.change((tab) => focusName(tab, name));
  await ctx.exec('view');
}

// "notepad" and "code" are the desktop's own programs; the other words open the page's editor.
async function edit(ctx: CmdlineContext, panel: PanelView, command: ParsedCommand, line: string): Promise<void> {
  if (isDesktop() && (command.cmd === 'notepad' || command.cmd === 'code')) return runProgram(ctx, panel, line);
  await editFile(ctx, panel, command.arg);
}

const BUILTIN_WORDS: readonly (readonly [readonly string[], Builtin])[] = [
  [['cd', 'chdir'], changeDir],
  [['dir', 'ls', 'refresh'], listDir],
  [['cls', 'clear'], (ctx) => ctx.refreshBoth()],
  [['md', 'mkdir'], (ctx, panel, { cmd, args }) => makeFolders(ctx, panel, cmd, args)],
  [['touch'], (ctx, panel, { args }) => touchFiles(ctx, panel, args)],
  [['rd', 'rmdir', 'del', 'erase', 'rm'], (ctx, panel, { cmd, args }) => deleteMatching(ctx, panel, cmd, args)],
  [['ren', 'rename', 'copy', 'cp', 'move', 'mv'], (ctx, panel, { cmd, args }) => copyMoveRename(ctx, panel, cmd, args)],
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
  if (/^[a-z]:$/.test(command.cmd) && command.arg === '') {
    await goFramesRemembering(ctx, panel, await resolveDir(ctx, command.cmd, panel));
    return;
  }
  const run = BUILTINS.get(command.cmd);
  // A line the shell reads as more than one command with its words ("touch a; touch b", "touch x && ls >
  // y") is the shell's whole, whatever word it starts with.
  if (run && !holdsShellSyntax(line)) await run(ctx, panel, command, line.trim());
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
