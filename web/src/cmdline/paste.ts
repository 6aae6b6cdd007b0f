// Pasting into the command line: the first line of the pasted text is appended, from the document's
// paste event or, with Shift+Insert, from the system clipboard.

import { menuOpen } from '../menus/menu_overlay';
import { modalOpen } from '../ui/modal';
import { translateText } from '../ui/translate';
import { viewerOpen } from '../viewer/viewer_flag';
import type { CmdlineContext } from './cmdline_context';
import { firstLine } from './command_line';

// Dialogs, the viewer, the editor and the menu keep their own paste; so does a busy page.
export function onPaste(ctx: CmdlineContext, event: ClipboardEvent): void {
  if (modalOpen() || viewerOpen() || menuOpen() || ctx.ops.busy) return;
  const text = event.clipboardData?.getData('text') ?? '';
  if (text === '') return;
  ctx.cmdline.append(firstLine(text));
  event.preventDefault();
}

export async function pasteClipboard(ctx: CmdlineContext): Promise<void> {
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    ctx.toast(translateText('Clipboard access was denied.'), 'error');
    return;
  }
  ctx.cmdline.append(firstLine(text));
}
