// What the command line's code uses of the application: the work context and the line itself.

import type { WorkContext } from '../ops/work_context';
import type { CommandLine } from './command_line';

export interface CmdlineContext extends WorkContext {
  // the command line under the panels: its text, history and prompt
  readonly cmdline: CommandLine;
}
