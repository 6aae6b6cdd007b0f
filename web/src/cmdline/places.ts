// Typed paths turned into the panels' terms: a drive letter into its file system, a path into the frame list
// of an existing folder.

import type { WorkContext } from '../ops/work_context';
import { isDesktop } from '../fs/core_calls';
import { startAtHome } from '../fs/home_folder';
import { allMounts, mountByLetter, openMount, refreshMounts } from '../fs/mounts';
import type { Vfs } from '../fs/vfs';
import { cloneFrames, type PanelFrame } from '../panels/panel_tab';
import type { PanelView } from '../panels/panel_view';
import { CoreFailure } from '../shell/core_failure';
import { translateText } from '../ui/translate';
import { isRooted, splitDrive, splitPath } from './tokens';
import { pathNotFound } from './usage';

export async function driveVfs(letter: string): Promise<Vfs> {
  let mount = mountByLetter(letter);
  if (!mount) {
    await refreshMounts().catch(() => {});
    mount = mountByLetter(letter);
  }
  if (mount) return openMount(mount);
  const list = allMounts()
    .map((m) => m.letter + ':')
    .join(' ');
  throw new Error(
    isDesktop()
      ? translateText('The system cannot find the drive specified ({d}:). Available: {list}', { d: letter, list })
      : translateText(
          'Drive {d}: is not available in browser mode. Run the Quorvastile desktop app to get all real drives, or attach a folder with Alt+F1. Now: {list}',
          { d: letter, list },
        ),
  );
}

// Where a typed path starts: a drive named by its letter, the root of the panel's drive, or the
// panel's own place (the home folder comes before).
async function startFrames(ctx: WorkContext, letter: string | undefined, rest: string, panel: PanelView): Promise<PanelFrame[]> {
  const current = panel.tab.frames;
  if (letter !== undefined) {
    const vfs = await driveVfs(letter);
    if (rest !== '') return [{ vfs, path: [], title: '' }];
    if (current[0].vfs === vfs) return cloneFrames(current);
    return [{ vfs, path: ctx.drivePicker.remembered(vfs.id) ?? [], title: '' }];
  }
  if (isRooted(rest, current[0].vfs)) return [{ vfs: current[0].vfs, path: [], title: '' }];
  return cloneFrames(current);
}

// A drive that does not answer says so; any other failure to look is nothing there.
export function unlessSilent<T>(fallback: T): (error: unknown) => T {
  return (error) => {
    if (error instanceof CoreFailure && error.kind === 'notResponding') throw error;
    return fallback;
  };
}

export async function isFolder(vfs: Vfs, path: readonly string[]): Promise<boolean> {
  const entry = await vfs.stat([...path]).catch(unlessSilent(null));
  return entry?.isDir === true;
}

// A component that is no folder as typed may still name one in other capitals.
async function folderNamed(frame: PanelFrame, name: string): Promise<string> {
  if (await isFolder(frame.vfs, [...frame.path, name])) return name;
  const listing = await frame.vfs.list([...frame.path]).catch(unlessSilent([]));
  const found = listing.find((entry) => entry.isDir && entry.name.toLowerCase() === name.toLowerCase());
  if (!found) throw pathNotFound();
  return found.name;
}

// "c:x" names a folder of the panel's place when it holds one of that name (Linux names may hold a
// colon); otherwise it is the path x from the root of drive C.
async function namesFolderHere(text: string, panel: PanelView): Promise<boolean> {
  const frame = panel.tab.frame;
  const [first] = splitPath(text, frame.vfs);
  return first !== undefined && (await isFolder(frame.vfs, [...frame.path, first]));
}

// The frames a typed path starts from, and the rest of it to walk; `home`: the text starts at the home folder.
async function pathStart(ctx: WorkContext, text: string, panel: PanelView, home: boolean): Promise<{ frames: PanelFrame[]; rest: string }> {
  const atHome = home ? await startAtHome(text) : null;
  if (atHome) return { frames: [{ ...atHome.home, title: '' }], rest: atHome.rest };
  const { letter, rest } = splitDrive(text);
  if (letter !== undefined && rest !== '' && !isRooted(rest, panel.tab.frame.vfs) && (await namesFolderHere(text, panel))) {
    return { frames: cloneFrames(panel.tab.frames), rest: text };
  }
  return { frames: await startFrames(ctx, letter, rest, panel), rest };
}

export async function resolveDir(ctx: WorkContext, text: string, panel: PanelView, home = false): Promise<PanelFrame[]> {
  const { frames, rest } = await pathStart(ctx, text, panel, home);
  for (const name of splitPath(rest, frames[frames.length - 1].vfs)) {
    const frame = frames[frames.length - 1];
    if (name === '.') continue;
    if (name === '..') {
      if (frame.path.length > 0) frame.path.pop();
      else if (frames.length > 1) frames.pop();
      continue;
    }
    frame.path.push(await folderNamed(frame, name));
  }
  const last = frames[frames.length - 1];
  if (!(await isFolder(last.vfs, last.path))) throw pathNotFound();
  return frames;
}

// Moves the panel, remembering its folder on the drive it leaves.
export async function goFramesRemembering(ctx: WorkContext, panel: PanelView, frames: readonly PanelFrame[]): Promise<void> {
  const first = panel.tab.frames[0];
  if (frames[0].vfs !== first.vfs) ctx.drivePicker.remember(first.vfs.id, first.path);
  await panel.navigation.goFrames(frames);
}
