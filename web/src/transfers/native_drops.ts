// Files dropped onto the desktop window from the system's file manager. The shell reports the drag
// with positions in physical pixels; the panel under the pointer is highlighted, and a drop copies the
// items into that panel's folder (or the active one's), one background job per drive and parent folder.
// A drop always copies, whatever keys are held.

import type { WorkContext } from '../ops/work_context';
import { callFs } from '../fs/core_calls';
import { mountByLetter, openMount, refreshMounts } from '../fs/mounts';
import { copyItems } from '../ops/copy_items';
import { newResult } from '../ops/job_context';
import { fixedLoc } from '../ops/place';
import type { PanelView } from '../panels/panel_view';
import { shellBridge, type DragDropEvent } from '../shell/bridge';
import { coreFailure } from '../shell/core_failure';
import { errorText } from '../ui/errors';
import { modalOpen } from '../ui/modal';
import { translateText } from '../ui/translate';

const HIGHLIGHT = 'drop';

interface Located {
  drive: string;
  path: string[];
}

// Items of one drive and parent folder, copied by one job.
interface DropGroup {
  letter: string;
  parent: string[];
  names: string[];
}

// The panel at a position in physical pixels of the web view, or null over neither.
export function panelAt(ctx: WorkContext, x: number, y: number): PanelView | null {
  const ratio = window.devicePixelRatio || 1;
  const hit = document.elementFromPoint(x / ratio, y / ratio);
  if (!hit) return null;
  if (ctx.right.el.contains(hit)) return ctx.right;
  if (ctx.left.el.contains(hit)) return ctx.left;
  return null;
}

function groupByFolder(located: readonly (Located | null)[]): DropGroup[] {
  const groups = new Map<string, DropGroup>();
  for (const place of located) {
    // a drive's root has no parent folder to copy it from
    if (!place || place.path.length === 0) continue;
    const parent = place.path.slice(0, -1);
    const key = `${place.drive}|${parent.join('/')}`;
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { letter: place.drive, parent, names: [] }));
    group.names.push(place.path[place.path.length - 1]);
  }
  return [...groups.values()];
}

export async function dropNative(ctx: WorkContext, target: PanelView, paths: readonly string[]): Promise<void> {
  if (paths.length === 0) return;
  const to = fixedLoc(target);
  const groups = groupByFolder(await callFs<(Located | null)[]>('fs_locate', { paths }));
  if (groups.length === 0) {
    ctx.toast(translateText('These items cannot be copied (not on a drive).'), 'error');
    return;
  }
  const totals = newResult();
  for (const group of groups) {
    let mount = mountByLetter(group.letter);
    if (!mount) {
      await refreshMounts();
      mount = mountByLetter(group.letter);
    }
    if (!mount) {
      totals.errors.push(translateText('Drive {d}: is not available.', { d: group.letter }));
      continue;
    }
    const from = { vfs: await openMount(mount), path: group.parent };
    const result = await ctx.ops.runOp('Copying', (job) => copyItems(from, group.names, to, job), { bg: true });
    totals.done += result.done;
    totals.skipped += result.skipped;
    totals.errors.push(...result.errors);
    if (result.cancelled) {
      totals.cancelled = true;
      break;
    }
  }
  ctx.activate(target);
  await ctx.refreshBoth();
  ctx.ops.report('Copied', totals);
}

function highlight(ctx: WorkContext, panel: PanelView | null): void {
  for (const each of [ctx.left, ctx.right]) each.el.classList.toggle(HIGHLIGHT, each === panel);
}

function onDragDrop(ctx: WorkContext, event: DragDropEvent): void {
  const { x, y } = event.position;
  if (event.type === 'enter' || event.type === 'over') {
    highlight(ctx, panelAt(ctx, x, y));
    return;
  }
  highlight(ctx, null);
  if (event.type !== 'drop') return;
  if (modalOpen() || ctx.ops.busy) return;
  const target = panelAt(ctx, x, y) ?? ctx.active;
  dropNative(ctx, target, event.paths ?? []).catch((error: unknown) => ctx.toast(errorText(error), 'error'));
}

// Started once by the page start on the desktop; a shell without drops only leaves a console line.
export async function listenNativeDrops(ctx: WorkContext): Promise<void> {
  try {
    const bridge = shellBridge();
    if (!bridge) throw coreFailure('desktopOnly');
    await bridge.onDragDrop((event) => onDragDrop(ctx, event));
  } catch (error) {
    console.warn('drag and drop unavailable', error);
  }
}
