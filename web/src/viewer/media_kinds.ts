// The files the viewer shows as pictures, players or documents, by extension, with the content type
// each is shown under. An object address always carries this type, so the browser never guesses one
// (a guess could make a file into a page of the page's own origin).

import { extOf } from '../ui/format';

export type MediaKind = 'image' | 'audio' | 'video' | 'pdf';

export interface Media {
  kind: MediaKind;
  type: string;
}

const MEDIA: Readonly<Record<string, Media>> = {
  png: { kind: 'image', type: 'image/png' },
  jpg: { kind: 'image', type: 'image/jpeg' },
  jpeg: { kind: 'image', type: 'image/jpeg' },
  gif: { kind: 'image', type: 'image/gif' },
  webp: { kind: 'image', type: 'image/webp' },
  svg: { kind: 'image', type: 'image/svg+xml' },
  bmp: { kind: 'image', type: 'image/bmp' },
  avif: { kind: 'image', type: 'image/avif' },
  ico: { kind: 'image', type: 'image/x-icon' },
  mp3: { kind: 'audio', type: 'audio/mpeg' },
  wav: { kind: 'audio', type: 'audio/wav' },
  ogg: { kind: 'audio', type: 'audio/ogg' },
  flac: { kind: 'audio', type: 'audio/flac' },
  m4a: { kind: 'audio', type: 'audio/mp4' },
  aac: { kind: 'audio', type: 'audio/aac' },
  opus: { kind: 'audio', type: 'audio/ogg' },
  mp4: { kind: 'video', type: 'video/mp4' },
  webm: { kind: 'video', type: 'video/webm' },
  ogv: { kind: 'video', type: 'video/ogg' },
  mov: { kind: 'video', type: 'video/quicktime' },
  mkv: { kind: 'video', type: 'video/x-matroska' },
  pdf: { kind: 'pdf', type: 'application/pdf' },
};

export function mediaOf(name: string): Media | undefined {
  return Object.hasOwn(MEDIA, extOf(name)) ? MEDIA[extOf(name)] : undefined;
}
