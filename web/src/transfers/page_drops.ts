// Files and folders dropped onto a panel in a browser: the drop's entries are read (folders through
// the entries API, batch after batch) into import items and written into the panel's folder. Empty
// folders of a dropped tree are not made: only files are collected.

import type { WorkContext } from '../ops/work_context';
import { fixedLoc } from '../ops/place';
import type { PanelView } from '../panels/panel_view';
import { errorText } from '../ui/errors';
import { modalOpen } from '../ui/modal';
import type { ImportItem } from './import_items';
import { importFiles } from './import_files';

const HIGHLIGHT = 'drop';

function fileOf(entry: FileSystemFileEntry): Promise<File> {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

function nextBatch(reader: FileSystemDirectoryReader): Promise<FileSystemEntry[]> {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

async function collect(entry: FileSystemEntry, folders: string[], items: ImportItem[]): Promise<void> {
  if (entry.isFile) {
    items.push({ path: [...folders, entry.name], file: await fileOf(entry as FileSystemFileEntry) });
    return;
  }
  if (!entry.isDirectory) return;
  const reader = (entry as FileSystemDirectoryEntry).createReader();
  const inside = [...folders, entry.name];
  for (let batch = await nextBatch(reader); batch.length > 0; batch = await nextBatch(reader)) {
    for (const child of batch) await collect(child, inside, items);
  }
}

// The entries must be taken while the drop event runs; the browser empties its data afterwards.
export function droppedEntries(data: DataTransfer): FileSystemEntry[] {
  return Array.from(data.items)
    .map((item) => item.webkitGetAsEntry?.() ?? null)
    .filter((entry): entry is FileSystemEntry => entry !== null);
}

export async function dropFiles(ctx: WorkContext, panel: PanelView, entries: readonly FileSystemEntry[], files: readonly File[]): Promise<void> {
  const to = fixedLoc(panel);
  const items: ImportItem[] = [];
  if (entries.length > 0) for (const entry of entries) await collect(entry, [], items);
  else items.push(...files.map((file) => ({ path: [file.name], file })));
  await importFiles(ctx, to, items);
}

function carriesFiles(event: DragEvent): boolean {
  return event.dataTransfer?.types.includes('Files') === true;
}

// Browser mode: each panel takes drags of files and shows the highlight while one is over it.
export function acceptPageDrops(ctx: WorkContext): void {
  for (const panel of [ctx.left, ctx.right]) {
    const el = panel.el;
    el.addEventListener('dragover', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer!.dropEffect = 'copy';
      el.classList.add(HIGHLIGHT);
    });
    el.addEventListener('dragleave', (event) => {
      if (!(event.relatedTarget instanceof Node && el.contains(event.relatedTarget))) el.classList.remove(HIGHLIGHT);
    });
    el.addEventListener('drop', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      el.classList.remove(HIGHLIGHT);
      if (modalOpen() || ctx.ops.busy) return;
      const data = event.dataTransfer!;
      const entries = droppedEntries(data);
      const files = Array.from(data.files);
      dropFiles(ctx, panel, entries, files).catch((error: unknown) => ctx.toast(errorText(error), 'error'));
    });
  }
}
