// Rows of the page's file clipboard: copy, cut and paste of the active panel's targets.

import type { AppContext } from './context';
import { pasteClip } from '../ops/copy_move';
import { fixedLoc } from '../ops/place';
import { pluralText } from '../ui/translate';
import type { CommandRow } from './command';

function takeTargets(ctx: AppContext, cut: boolean): void {
  const names = ctx.active.targets();
  if (names.length === 0) return;
  ctx.clip.current = { loc: fixedLoc(ctx.active), names, cut };
  const n = names.length;
  ctx.toast(cut ? pluralText('{n} item cut.', '{n} items cut.', n) : pluralText('{n} item copied to clipboard.', '{n} items copied to clipboard.', n));
}

export const clipCopy: CommandRow = {
  id: 'clip.copy', title: 'Copy to clipboard', menu: 'Files', keys: ['Ctrl+C'],
  run: (ctx) => takeTargets(ctx, false),
};

export const clipCut: CommandRow = {
  id: 'clip.cut', title: 'Cut to clipboard', menu: 'Files', keys: ['Ctrl+X'],
  run: (ctx) => takeTargets(ctx, true),
};

export const clipPaste: CommandRow = {
  id: 'clip.paste', title: 'Paste here', menu: 'Files', keys: ['Ctrl+V'],
  run: (ctx) => pasteClip(ctx),
};
