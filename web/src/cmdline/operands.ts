// The words of a built-in command turned into the items they name, as /bin/sh expands them before a program
// sees them: "~" is the home folder, a path walks from the panel's folder (or from the root of its drive, or
// from the home folder), ".." leaves an archive at its top, and a pattern stands for the names it matches in
// their own letter case, in order, or for itself when it matches none.

import { homeFolder } from '../fs/home_folder';
import { samePath } from '../fs/names';
import type { FolderLoc, FsEntry, Vfs } from '../fs/vfs';
import { cloneFrames, type PanelFrame } from '../panels/panel_tab';
import type { PanelView } from '../panels/panel_view';
import { unlessSilent } from './places';
import { isGlob, nameGlob } from './shell_globs';
import type { ShellWord } from './shell_words';

export interface Operand {
  // the word as the command gets it, a pattern's match written out
  text: string;
  vfs: Vfs;
  // from the root of `vfs`
  path: string[];
  // empty, written as "." or "..", or a root: it names a folder by where it stands, not an item by its name
  unnamed: boolean;
  // written with a "/" at its end: only a folder
  folderOnly: boolean;
}

interface Walk {
  frames: PanelFrame[];
  parts: string[];
  // the last name came from a listing, so it is there
  listed: boolean;
}

function up(frames: PanelFrame[]): void {
  const last = frames[frames.length - 1];
  if (last.path.length > 0) last.path.pop();
  else if (frames.length > 1) frames.pop();
}

async function startFrames(panel: PanelView, word: ShellWord): Promise<{ frames: PanelFrame[]; skip: number }> {
  const home = word.home ? await homeFolder() : null;
  if (home) return { frames: [{ vfs: home.vfs, path: [...home.path], title: '' }], skip: 1 };
  if (word.text.startsWith('/')) return { frames: [{ vfs: panel.tab.frames[0].vfs, path: [], title: '' }], skip: 0 };
  return { frames: cloneFrames(panel.tab.frames), skip: 0 };
}

async function matching(frame: PanelFrame, pattern: string, folders: boolean): Promise<FsEntry[]> {
  const glob = nameGlob(pattern);
  const entries = await frame.vfs.list([...frame.path]).catch(unlessSilent([]));
  return entries.filter((entry) => glob.test(entry.name) && (!folders || entry.isDir)).sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

// The paths a word names; with `literal`, its patterns are plain text.
async function walkWord(panel: PanelView, word: ShellWord, literal: boolean): Promise<Walk[]> {
  const texts = word.text.split('/');
  const patterns = word.pattern.split('/');
  const { frames, skip } = await startFrames(panel, word);
  let walks: Walk[] = [{ frames, parts: [...texts], listed: false }];
  for (let at = skip; at < texts.length; at++) {
    const text = texts[at];
    if (text === '' || text === '.') continue;
    const pattern = patterns[at];
    if (text === '..' || literal || !isGlob(pattern)) {
      for (const walk of walks) {
        if (text === '..') up(walk.frames);
        else walk.frames[walk.frames.length - 1].path.push(text);
        walk.listed = false;
      }
      continue;
    }
    const folders = at < texts.length - 1;
    const next: Walk[] = [];
    for (const walk of walks) {
      for (const entry of await matching(walk.frames[walk.frames.length - 1], pattern, folders)) {
        const frames = cloneFrames(walk.frames);
        frames[frames.length - 1].path.push(entry.name);
        next.push({ frames, parts: walk.parts.map((part, i) => (i === at ? entry.name : part)), listed: true });
      }
    }
    walks = next;
  }
  return walks;
}

async function thereOnly(walks: Walk[]): Promise<Walk[]> {
  const there = await Promise.all(
    walks.map(async ({ frames, listed }) => {
      const { vfs, path } = frames[frames.length - 1];
      return listed || (await vfs.stat(path).catch(unlessSilent(null))) !== null;
    }),
  );
  return walks.filter((_, i) => there[i]);
}

// A pattern's paths are those that are there, every component of them.
async function expandWord(panel: PanelView, word: ShellWord): Promise<Operand[]> {
  let walks = isGlob(word.pattern) ? await thereOnly(await walkWord(panel, word, false)) : [];
  if (walks.length === 0) walks = await walkWord(panel, word, true);
  const texts = word.text.split('/');
  const last = texts[texts.length - 1];
  return walks.map(({ frames, parts }) => {
    const { vfs, path } = frames[frames.length - 1];
    return {
      text: parts.join('/'),
      vfs,
      path,
      unnamed: word.text === '' || path.length === 0 || last === '.' || last === '..',
      folderOnly: texts.length > 1 && last === '',
    };
  });
}

export async function expandWords(panel: PanelView, words: readonly ShellWord[]): Promise<Operand[]> {
  const operands: Operand[] = [];
  for (const word of words) operands.push(...(await expandWord(panel, word)));
  return operands;
}

// The folder that holds the item, as the panel listed it when it is the panel's folder.
export function parentOf(panel: PanelView, operand: Operand): FolderLoc {
  const path = operand.path.slice(0, -1);
  const { vfs, path: shown, listed } = panel.loc;
  return vfs === operand.vfs && samePath(shown, path) ? { vfs, path, listed } : { vfs: operand.vfs, path };
}

export function nameOf(operand: Operand): string {
  return operand.path[operand.path.length - 1] ?? '';
}

// What is there; a word written with a "/" at its end finds only a folder.
export async function entryOf(operand: Operand): Promise<FsEntry | null> {
  const entry = await operand.vfs.stat(operand.path).catch(unlessSilent(null));
  return entry && (!operand.folderOnly || entry.isDir) ? entry : null;
}

// The item's name where it lies in the panel's folder, else its path as written.
export function nameHere(panel: PanelView, operand: Operand): string {
  const { vfs, path } = panel.loc;
  return operand.vfs === vfs && samePath(operand.path.slice(0, -1), path) ? nameOf(operand) : operand.text;
}

// The name the panel shows for the item, when it lies in the panel's folder.
// The identity the panel listed its folder with, for an item right in that folder: what a write into it is checked by.
export function listedFolderOf(panel: PanelView, operand: Operand): string | undefined {
  const { vfs, path, listed } = panel.loc;
  return operand.vfs === vfs && operand.path.length === path.length + 1 && samePath(operand.path.slice(0, -1), path) ? listed : undefined;
}

export function nameInPanel(panel: PanelView, operand: Operand): string | null {
  const { vfs, path } = panel.loc;
  if (operand.vfs !== vfs || operand.path.length <= path.length || !samePath(operand.path.slice(0, path.length), path)) return null;
  return operand.path[path.length];
}
