// Pasting into the command line: the first line of the pasted text is appended, from the document's
// paste event (the engine's paste key while the line holds text) or, with Shift+Insert, from the system
// clipboard.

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

// The engine's own paste where the page may ask for it (the window), which reaches `onPaste` through the
// line's field; else the clipboard's text where the browser lets the page read it.
export async function pasteClipboard(ctx: CmdlineContext): Promise<void> {
  ctx.cmdline.input.focus({ preventScroll: true });
  if (document.execCommand('paste')) return;
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    ctx.toast(translateText('Clipboard access was denied.'), 'error');
    return;
  }
  ctx.cmdline.append(firstLine(text));
}
