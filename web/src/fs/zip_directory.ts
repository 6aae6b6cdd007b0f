// The central directory of a zip: its end record (and the zip64 end record it may point to), then one
// record per entry. Every length and offset read from the zip is checked against the bytes before it
// is used, so a damaged or hostile zip is refused quickly instead of being read past its end.

import { strFromU8 } from 'fflate';

export interface ZipDirEntry {
  name: string;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
  mtime: number; // milliseconds, 0 when unknown
}

const END_SIGNATURE = 0x06054b50;
const ZIP64_END_SIGNATURE = 0x06064b50;
const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const END_RECORD = 22;
const ZIP64_END_RECORD = 56;
const ZIP64_LOCATOR = 20;
const LONGEST_COMMENT = 65_535;
const CENTRAL_HEADER = 46;
const UTF8_NAME_FLAG = 0x0800;
const ZIP64_EXTRA_ID = 0x0001;
const NOT_IN_FIELD = 0xffffffff;
const NOT_IN_COUNT = 0xffff;

function notAZip(): Error {
  return new Error('Not a valid zip archive');
}

export function u16(bytes: Uint8Array, at: number): number {
  if (at < 0 || at + 2 > bytes.length) throw notAZip();
  return bytes[at] | (bytes[at + 1] << 8);
}

export function u32(bytes: Uint8Array, at: number): number {
  if (at < 0 || at + 4 > bytes.length) throw notAZip();
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

// Values beyond 2^53 cannot be an offset or size of anything held in memory.
function u64(bytes: Uint8Array, at: number): number {
  const high = u32(bytes, at + 4);
  if (high >= 0x200000) throw notAZip();
  return high * 0x1_0000_0000 + u32(bytes, at);
}

// MS-DOS date and time in local time; a month or day of 0 counts as the first.
export function dosTime(date: number, time: number): number {
  const month = Math.max(1, (date >> 5) & 0x0f);
  const day = Math.max(1, date & 0x1f);
  return new Date(1980 + (date >> 9), month - 1, day, time >> 11, (time >> 5) & 0x3f, 2 * (time & 0x1f)).getTime();
}

function findEndRecord(bytes: Uint8Array): number {
  const last = Math.max(0, bytes.length - END_RECORD - LONGEST_COMMENT);
  for (let at = bytes.length - END_RECORD; at >= last; at--) {
    if (u32(bytes, at) === END_SIGNATURE) return at;
  }
  throw notAZip();
}

interface DirectoryPlace {
  start: number;
  end: number; // where the records that follow the directory begin
  count: number;
  zip64: boolean;
}

// A classic end record whose count or offset is saturated belongs to a zip64 archive; its true
// figures are in the zip64 end record that the locator just before it names.
function directoryPlace(bytes: Uint8Array): DirectoryPlace {
  const end = findEndRecord(bytes);
  const count = u16(bytes, end + 10);
  const start = u32(bytes, end + 16);
  const zip64 = count === NOT_IN_COUNT || start === NOT_IN_FIELD;
  const locator = end - ZIP64_LOCATOR;
  if (!zip64 || locator < 0 || u32(bytes, locator) !== ZIP64_LOCATOR_SIGNATURE) return { start, end, count, zip64 };
  const record = u64(bytes, locator + 8);
  if (record + ZIP64_END_RECORD > locator || u32(bytes, record) !== ZIP64_END_SIGNATURE) throw notAZip();
  return { start: u64(bytes, record + 48), end: record, count: u64(bytes, record + 32), zip64 };
}

// The zip64 extra field holds, in this order, each of the three figures whose own field is saturated.
function withZip64Figures(bytes: Uint8Array, extraStart: number, extraEnd: number, fields: readonly number[]): number[] {
  const figures = [...fields];
  for (let at = extraStart; at + 4 <= extraEnd; ) {
    const blockEnd = at + 4 + u16(bytes, at + 2);
    if (blockEnd > extraEnd) break;
    if (u16(bytes, at) === ZIP64_EXTRA_ID) {
      let field = at + 4;
      for (let i = 0; i < figures.length; i++) {
        if (figures[i] !== NOT_IN_FIELD) continue;
        if (field + 8 > blockEnd) throw notAZip();
        figures[i] = u64(bytes, field);
        field += 8;
      }
      return figures;
    }
    at = blockEnd;
  }
  if (figures.includes(NOT_IN_FIELD)) throw notAZip();
  return figures;
}

// Stored name → entry, in central-directory order; a later entry of the same name replaces an earlier
// one. Names are UTF-8 when flag bit 11 says so, else Latin-1. Entry times of a zip64 archive are left
// unknown. Any damage: "Not a valid zip archive".
export function readZipDirectory(bytes: Uint8Array): Map<string, ZipDirEntry> {
  const place = directoryPlace(bytes);
  if (place.start > place.end || place.count > (place.end - place.start) / CENTRAL_HEADER) throw notAZip();
  const entries = new Map<string, ZipDirEntry>();
  let at = place.start;
  for (let i = 0; i < place.count; i++) {
    if (at + CENTRAL_HEADER > place.end || u32(bytes, at) !== CENTRAL_SIGNATURE) throw notAZip();
    const flags = u16(bytes, at + 8);
    const nameStart = at + CENTRAL_HEADER;
    const extraStart = nameStart + u16(bytes, at + 28);
    const extraEnd = extraStart + u16(bytes, at + 30);
    const next = extraEnd + u16(bytes, at + 32);
    if (next > place.end) throw notAZip();
    const fields = [u32(bytes, at + 24), u32(bytes, at + 20), u32(bytes, at + 42)];
    const [size, compressedSize, localOffset] = withZip64Figures(bytes, extraStart, extraEnd, fields);
    const name = strFromU8(bytes.subarray(nameStart, extraStart), (flags & UTF8_NAME_FLAG) === 0);
    const mtime = place.zip64 ? 0 : dosTime(u16(bytes, at + 14), u16(bytes, at + 12));
    entries.set(name, { name, flags, method: u16(bytes, at + 10), crc: u32(bytes, at + 16), compressedSize, size, localOffset, mtime });
    at = next;
  }
  return entries;
}
