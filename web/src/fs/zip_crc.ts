// CRC-32 as zip entries carry it, unsigned. The zip library computes it in its pass-through entry,
// which is fed the bytes here and never added to a zip.

import { ZipPassThrough } from 'fflate';

export function crc32(bytes: Uint8Array): number {
  const entry = new ZipPassThrough('');
  entry.ondata = () => {};
  entry.push(bytes, true);
  return entry.crc >>> 0;
}
