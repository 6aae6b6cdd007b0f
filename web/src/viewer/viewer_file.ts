// Fetching one file for the viewer. On a desktop drive media are shown by address (the page reads
// none of them) and everything else by a head read, so a file of any size costs at most 4 MiB + 1
// bytes; elsewhere the file is read and media get an object address of their own type.

import { lastName, type FsPath, type ReadOptions, type Vfs } from '../fs/vfs';
import { mediaOf, type Media } from './media_kinds';
import { viewLimit } from './text_bytes';

export interface TextFile {
  kind: 'text';
  size: number;
  // one byte more than viewLimit when the file is larger, which tells the text view it was cut
  bytes: Uint8Array;
}

export interface MediaFile {
  kind: 'media';
  media: Media;
  size: number;
  url: string;
  // an object address, which the viewer releases when it shows another file or closes
  owned: boolean;
}

export type ViewedFile = TextFile | MediaFile;

export async function loadViewed(vfs: Vfs, path: FsPath, options: ReadOptions = {}): Promise<ViewedFile> {
  const media = mediaOf(lastName(path));
  if (media && vfs.fileUrl) {
    const use = media.kind === 'audio' || media.kind === 'video' ? 'play' : 'show';
    const [entry, url] = await Promise.all([vfs.stat(path), vfs.fileUrl(path, use)]);
    return { kind: 'media', media, size: entry?.size ?? 0, url, owned: false };
  }
  if (!media && vfs.readHead) {
    const size = (await vfs.stat(path))?.size ?? 0;
    const bytes = await vfs.readHead(path, size > viewLimit ? viewLimit + 1 : viewLimit, options);
    return { kind: 'text', size, bytes };
  }
  const file = await vfs.read(path);
  if (media) {
    const url = URL.createObjectURL(new Blob([file], { type: media.type }));
    return { kind: 'media', media, size: file.size, url, owned: true };
  }
  const head = await file.slice(0, viewLimit + 1).arrayBuffer();
  return { kind: 'text', size: file.size, bytes: new Uint8Array(head) };
}
