// Entries of a zip by their central records, read through the zip's bytes wherever they lie: where an entry's
// local record lies (its header with name and extra field, its data, and the data descriptor that flag bit 3
// announces), its packed data, and the head of its content. No translation here: a problem names its English
// text and the entry.

import type { ZipBytes } from './zip_bytes';
import { u16, u32, type ZipDirEntry } from './zip_directory';
import { checkReadable, entryProblem, entryProblems, HeadInflater, unpackEntry } from './zip_extract';
import { DESCRIPTOR_FLAG, DESCRIPTOR_SIGNATURE, LOCAL_HEADER, STORED, ZIP64_EXTRA_ID } from './zip_format';

// Packed bytes read at a time for an entry's head.
const HEAD_READ = 256 * 1024;

// An entry's local record: `head` its header with name and extra field, its data from `dataStart`, and `end`
// where the record ends, after its data descriptor.
export interface LocalRecord {
  head: Uint8Array;
  dataStart: number;
  end: number;
}

function unreadable(entry: ZipDirEntry): Error {
  return entryProblem(entryProblems.unreadable, entry);
}

function hasZip64Field(head: Uint8Array): boolean {
  const end = head.length;
  for (let at = LOCAL_HEADER + u16(head, 26); at + 4 <= end; at += 4 + u16(head, at + 2)) if (u16(head, at) === ZIP64_EXTRA_ID) return true;
  return false;
}

// The local header found at the entry's offset when its directory was read; its data follows it.
async function localHead(zip: ZipBytes, entry: ZipDirEntry): Promise<Uint8Array> {
  if (entry.headLength === null) throw unreadable(entry);
  const head = await zip.read(entry.localOffset, entry.headLength);
  if (head.length < entry.headLength) throw unreadable(entry);
  return head;
}

// The whole local record as stored: the data descriptor is there with or without its signature, with 8-byte
// sizes beside a zip64 field.
export async function localRecordOf(zip: ZipBytes, entry: ZipDirEntry): Promise<LocalRecord> {
  const head = await localHead(zip, entry);
  const dataStart = entry.localOffset + head.length;
  let end = dataStart + entry.compressedSize;
  if (entry.flags & DESCRIPTOR_FLAG) {
    const signature = await zip.read(end, 4);
    const signed = signature.length === 4 && u32(signature, 0) === DESCRIPTOR_SIGNATURE;
    end += (signed ? 4 : 0) + 4 + (hasZip64Field(head) ? 16 : 8);
  }
  if (end > zip.size) throw unreadable(entry);
  return { head, dataStart, end };
}

// The entry's packed data, as the file holds it: a view of bytes the page holds, never to be changed.
export async function packedOf(zip: ZipBytes, entry: ZipDirEntry): Promise<Uint8Array> {
  const dataStart = entry.localOffset + (await localHead(zip, entry)).length;
  if (dataStart + entry.compressedSize > zip.size) throw unreadable(entry);
  return zip.read(dataStart, entry.compressedSize);
}

// At most `limit` bytes from the start of an entry, reading and inflating not much more than that. A head
// that holds the whole entry is checked as a whole one is.
export async function entryHead(zip: ZipBytes, entry: ZipDirEntry, limit: number): Promise<Uint8Array> {
  checkReadable(entry);
  if (entry.size <= limit) return unpackEntry(await packedOf(zip, entry), entry);
  const dataStart = entry.localOffset + (await localHead(zip, entry)).length;
  const dataEnd = dataStart + entry.compressedSize;
  if (dataEnd > zip.size) throw unreadable(entry);
  if (entry.method === STORED) return (await zip.read(dataStart, Math.min(limit, entry.compressedSize))).slice();
  const inflater = new HeadInflater(entry, limit);
  for (let at = dataStart; !inflater.full; at += HEAD_READ) {
    const last = at + HEAD_READ >= dataEnd;
    inflater.push(await zip.read(at, Math.min(HEAD_READ, dataEnd - at)), last);
    if (last) break;
  }
  return inflater.head();
}
