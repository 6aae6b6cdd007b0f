// The central directory of a zip: its end record (and the zip64 end record it may point to), then one
// record per entry. Only the zip's end is read, as far back as its directory begins. Every length and
// offset read from the zip is checked against the bytes before it is used, so a damaged or hostile zip is
// refused quickly instead of being read past its end.

import { strFromU8 } from 'fflate';
import { coreFailure } from '../shell/core_failure';
import { isAscii, isUtf8, nameOfBytes } from './name_bytes';
import type { ZipBytes } from './zip_bytes';
import { crc32 } from './zip_crc';
import { CENTRAL_SIGNATURE, END_SIGNATURE, EXTENDED_TIME_ID, HAS_MODIFICATION_TIME, LOCAL_HEADER, LOCAL_SIGNATURE, UTF8_NAME_FLAG, ZIP64_END_SIGNATURE, ZIP64_EXTRA_ID, ZIP64_LOCATOR_SIGNATURE, ZIP64_MARK_U16, ZIP64_MARK_U32 } from './zip_format';

// `name` is the page's name for the stored one; `record` is where the entry's central record lies in
// the zip, and `offsetField` where in that record its local header offset is kept (four bytes, or
// eight in its zip64 field).
export interface ZipDirEntry {
  name: string;
  flags: number;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  localOffset: number;
  mtime: number; // milliseconds, 0 when unknown
  mode?: number; // Unix mode of an entry made on Unix
  record: { start: number; end: number };
  offsetField: { at: number; wide: boolean };
  // the length of its local header with name and extra field; null when no local header stands at its offset
  headLength: number | null;
}

const END_RECORD = 22;
const ZIP64_END_RECORD = 56;
const ZIP64_LOCATOR = 20;
const LONGEST_COMMENT = 65_535;
const CENTRAL_HEADER = 46;
const UNICODE_PATH_ID = 0x7075;
const SIGNED_TIME_ENDS = 0x8000_0000;
// The first DOS year past a signed 32-bit Unix time.
const UNSIGNED_TIMES_FROM = 2038;
const MADE_ON_UNIX = 3;
// MS-DOS, OS/2, Windows NTFS and VFAT: their names are code page 437 unless flagged
const CP437_HOSTS = new Set([0, 6, 11, 14]);
const CP437_HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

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

// One part of a zip split over several files (zip -s): its entries lie in the other parts too.
function splitZip(): Error {
  return coreFailure('splitZip');
}

function findEndRecord(bytes: Uint8Array): number {
  const last = Math.max(0, bytes.length - END_RECORD - LONGEST_COMMENT);
  for (let at = bytes.length - END_RECORD; at >= last; at--) {
    if (u32(bytes, at) === END_SIGNATURE) return at;
  }
  throw notAZip();
}

// Offsets in the zip: `start` of the directory, `end` where the records that follow it begin; the zip's
// comment, which follows the classic end record.
interface DirectoryPlace {
  start: number;
  end: number;
  count: number;
  comment: Uint8Array;
}

// A comment whose length runs past the zip's end keeps what there is of it.
function commentOf(bytes: Uint8Array, end: number): Uint8Array {
  const start = end + END_RECORD;
  return bytes.slice(start, Math.min(bytes.length, start + u16(bytes, end + 20)));
}

// Where the directory lies, from `bytes`, the zip from `base` to its end; or, when the zip64 end record lies
// before them, the offset to read from.
// A classic end record whose count or offset is saturated belongs to a zip64 archive; its true
// figures are in the zip64 end record that the locator just before it names. A part of a split zip says
// so by the number of its disk or of the disk its directory starts on, a zip64 one by its locator's
// count of disks.
function directoryPlace(bytes: Uint8Array, base: number): DirectoryPlace | { from: number } {
  const end = findEndRecord(bytes);
  const count = u16(bytes, end + 10);
  const start = u32(bytes, end + 16);
  const zip64 = count === ZIP64_MARK_U16 || start === ZIP64_MARK_U32;
  const locator = end - ZIP64_LOCATOR;
  const hasLocator = locator >= 0 && u32(bytes, locator) === ZIP64_LOCATOR_SIGNATURE;
  const disks = [u16(bytes, end + 4), u16(bytes, end + 6)];
  if (hasLocator ? u32(bytes, locator + 16) > 1 : disks.some((disk) => disk !== 0 && disk !== ZIP64_MARK_U16)) throw splitZip();
  const comment = commentOf(bytes, end);
  if (!zip64 || !hasLocator) return { start, end: base + end, count, comment };
  const record = u64(bytes, locator + 8);
  if (record < base) return { from: record };
  const at = record - base;
  if (at + ZIP64_END_RECORD > locator || u32(bytes, at) !== ZIP64_END_SIGNATURE) throw notAZip();
  return { start: u64(bytes, at + 48), end: record, count: u64(bytes, at + 32), comment };
}

// The extra-field blocks of a record that lie whole inside its extra field, in order.
function* extraBlocks(bytes: Uint8Array, start: number, end: number): Generator<{ id: number; start: number; end: number }> {
  for (let at = start; at + 4 <= end; ) {
    const blockEnd = at + 4 + u16(bytes, at + 2);
    if (blockEnd > end) return;
    yield { id: u16(bytes, at), start: at + 4, end: blockEnd };
    at = blockEnd;
  }
}

// The zip64 extra field holds, in this order, each of the three figures whose own field is saturated;
// `at` gives where each figure was found, so that a copy of the record can change the offset.
function withZip64Figures(bytes: Uint8Array, extraStart: number, extraEnd: number, fields: readonly FigureAt[]): FigureAt[] {
  if (!fields.some((field) => field.value === ZIP64_MARK_U32)) return [...fields];
  for (const block of extraBlocks(bytes, extraStart, extraEnd)) {
    if (block.id !== ZIP64_EXTRA_ID) continue;
    let at = block.start;
    return fields.map((field) => {
      if (field.value !== ZIP64_MARK_U32) return field;
      if (at + 8 > block.end) throw notAZip();
      const figure = { value: u64(bytes, at), at, wide: true };
      at += 8;
      return figure;
    });
  }
  throw notAZip();
}

interface FigureAt {
  value: number;
  at: number;
  wide: boolean;
}

function figureAt(bytes: Uint8Array, at: number): FigureAt {
  return { value: u32(bytes, at), at, wide: false };
}

// Info-ZIP's Unicode path field: the UTF-8 name of an entry whose stored name is in another
// encoding, valid while the CRC-32 it holds is that of the stored name.
function unicodePath(bytes: Uint8Array, extraStart: number, extraEnd: number, stored: Uint8Array): Uint8Array | null {
  for (const block of extraBlocks(bytes, extraStart, extraEnd)) {
    if (block.id !== UNICODE_PATH_ID || block.end - block.start < 5 || bytes[block.start] !== 1) continue;
    const name = bytes.subarray(block.start + 5, block.end);
    return u32(bytes, block.start + 1) === crc32(stored) && isUtf8(name) ? name : null;
  }
  return null;
}

// Info-ZIP's extended timestamp: Unix seconds, after a byte of flags. The local copy may hold the access and
// creation times after it; the central copy holds the modification time alone (its flags still name the local's
// times), so both start the same way. A time with its top bit set is a time before 1970 to writers of signed
// times, which no DOS time holds: the DOS time stands then, unless it says the entry lies past 2038, where the
// field's writer counted unsigned.
function extendedMtime(bytes: Uint8Array, extraStart: number, extraEnd: number, dosYear: number): number | null {
  for (const block of extraBlocks(bytes, extraStart, extraEnd)) {
    if (block.id !== EXTENDED_TIME_ID) continue;
    if (block.end - block.start < 5 || !(bytes[block.start]! & HAS_MODIFICATION_TIME)) return null;
    const seconds = u32(bytes, block.start + 1);
    return seconds >= SIGNED_TIME_ENDS && dosYear < UNSIGNED_TIMES_FROM ? null : seconds * 1000;
  }
  return null;
}

function cp437(stored: Uint8Array): string {
  let name = '';
  for (const byte of stored) name += byte < 0x80 ? String.fromCharCode(byte) : CP437_HIGH[byte - 0x80];
  return name;
}

// The flag says UTF-8; without it, the Unicode path field wins, then a name that is valid UTF-8 beyond
// plain ASCII is taken as UTF-8 (what Unix tools write without the flag); anything else is code page 437
// from the hosts whose zip tools write that, else Latin-1.
function entryName(bytes: Uint8Array, flags: number, host: number, stored: Uint8Array, extraStart: number, extraEnd: number): string {
  if (flags & UTF8_NAME_FLAG) return nameOfBytes(stored);
  const unicode = unicodePath(bytes, extraStart, extraEnd, stored);
  if (unicode) return nameOfBytes(unicode);
  if (!isAscii(stored) && isUtf8(stored)) return nameOfBytes(stored);
  return CP437_HOSTS.has(host) ? cp437(stored) : strFromU8(stored, true);
}

function madeOn(bytes: Uint8Array, at: number): number {
  return u16(bytes, at + 4) >> 8;
}

// Unix mode bits of an entry made on Unix that carries them.
function unixMode(bytes: Uint8Array, at: number): number | undefined {
  if (madeOn(bytes, at) !== MADE_ON_UNIX) return undefined;
  return u32(bytes, at + 38) >>> 16 || undefined;
}


// The local header's length of each entry, from the fixed part of its header (all read at once, so that the
// reads of a zip read in pieces share requests).
async function readHeadLengths(zip: ZipBytes, entries: readonly ZipDirEntry[]): Promise<void> {
  const fixed = await Promise.all(entries.map((entry) => zip.read(entry.localOffset, LOCAL_HEADER)));
  entries.forEach((entry, index) => {
    const header = fixed[index]!;
    const found = header.length === LOCAL_HEADER && u32(header, 0) === LOCAL_SIGNATURE;
    entry.headLength = found ? LOCAL_HEADER + u16(header, 26) + u16(header, 28) : null;
  });
}

// Entries whose records overlap (several central records naming one local record among them) are how a
// small zip unpacks to an enormous size: such a zip is damaged. An entry without a local header at its offset
// is left to its extraction, which reports it.
function checkNoOverlap(entries: readonly ZipDirEntry[]): void {
  const spans = entries.flatMap((entry) => (entry.headLength === null ? [] : [{ start: entry.localOffset, end: entry.localOffset + entry.headLength + entry.compressedSize }]));
  spans.sort((a, b) => a.start - b.start);
  for (let i = 1; i < spans.length; i++) if (spans[i]!.start < spans[i - 1]!.end) throw notAZip();
}

// The directory as read: its entries in central-directory order, several of one name included, and the
// stored central record of each.
export interface ZipDirectory {
  entries: ZipDirEntry[];
  central(entry: ZipDirEntry): Uint8Array;
  // the zip's own comment, as stored
  comment: Uint8Array;
}

// The zip's end that holds every end record however long its comment, a zip64 end record just before them.
const TAIL = END_RECORD + LONGEST_COMMENT + ZIP64_LOCATOR + ZIP64_END_RECORD;

// Any damage, entries whose data overlap included: "Not a valid zip archive"; a part of a split zip has a
// failure of its own. Where the page knows where the directory begins, the reading starts there.
export async function readZipDirectory(zip: ZipBytes): Promise<ZipDirectory> {
  for (let base = zip.directoryAt ?? Math.max(0, zip.size - TAIL); ; ) {
    const bytes = await zip.read(base, zip.size - base);
    const place = directoryPlace(bytes, base);
    // the zip64 end record, or the directory, lies before these bytes: read again from there
    if ('from' in place || place.start < base) {
      base = 'from' in place ? place.from : place.start;
      continue;
    }
    const entries = directoryEntries(bytes, base, place);
    await readHeadLengths(zip, entries);
    checkNoOverlap(entries);
    return { entries, central: (entry) => bytes.subarray(entry.record.start - base, entry.record.end - base), comment: place.comment };
  }
}

// The records of the directory in `bytes`, the zip from `base` on.
function directoryEntries(bytes: Uint8Array, base: number, place: DirectoryPlace): ZipDirEntry[] {
  if (place.start > place.end || place.count > (place.end - place.start) / CENTRAL_HEADER) throw notAZip();
  const entries: ZipDirEntry[] = [];
  const end = place.end - base;
  let at = place.start - base;
  for (let i = 0; i < place.count; i++) {
    if (at + CENTRAL_HEADER > end || u32(bytes, at) !== CENTRAL_SIGNATURE) throw notAZip();
    const flags = u16(bytes, at + 8);
    const nameStart = at + CENTRAL_HEADER;
    const extraStart = nameStart + u16(bytes, at + 28);
    const extraEnd = extraStart + u16(bytes, at + 30);
    const next = extraEnd + u16(bytes, at + 32);
    if (next > end) throw notAZip();
    const fields = [figureAt(bytes, at + 24), figureAt(bytes, at + 20), figureAt(bytes, at + 42)];
    const [size, compressedSize, localOffset] = withZip64Figures(bytes, extraStart, extraEnd, fields);
    const dosDate = u16(bytes, at + 14);
    entries.push({
      name: entryName(bytes, flags, madeOn(bytes, at), bytes.subarray(nameStart, extraStart), extraStart, extraEnd),
      flags,
      method: u16(bytes, at + 10),
      crc: u32(bytes, at + 16),
      compressedSize: compressedSize.value,
      size: size.value,
      localOffset: localOffset.value,
      mtime: extendedMtime(bytes, extraStart, extraEnd, 1980 + (dosDate >> 9)) ?? dosTime(dosDate, u16(bytes, at + 12)),
      mode: unixMode(bytes, at),
      record: { start: base + at, end: base + next },
      offsetField: { at: localOffset.at - at, wide: localOffset.wide },
      headLength: null,
    });
    at = next;
  }
  return entries;
}
