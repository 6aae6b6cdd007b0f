// The entry times of a zip, read from its end record and central directory. This is the page's only
// reading of the zip structure of its own: the zip library reads everything else, but gives no times.

import { strFromU8 } from 'fflate';

const END_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const END_RECORD = 22;
const LONGEST_COMMENT = 65_535;
const CENTRAL_HEADER = 46;
const UTF8_NAME_FLAG = 0x0800;

function u16(bytes: Uint8Array, at: number): number {
  if (at + 2 > bytes.length) throw new RangeError('past the end');
  return bytes[at] | (bytes[at + 1] << 8);
}

function u32(bytes: Uint8Array, at: number): number {
  if (at + 4 > bytes.length) throw new RangeError('past the end');
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

function findEndRecord(bytes: Uint8Array): number {
  const last = Math.max(0, bytes.length - END_RECORD - LONGEST_COMMENT);
  for (let at = bytes.length - END_RECORD; at >= last; at--) {
    if (u32(bytes, at) === END_SIGNATURE) return at;
  }
  return -1;
}

// MS-DOS date and time in local time; a month or day of 0 counts as the first.
export function dosTime(date: number, time: number): number {
  const month = Math.max(1, (date >> 5) & 0x0f);
  const day = Math.max(1, date & 0x1f);
  return new Date(1980 + (date >> 9), month - 1, day, time >> 11, (time >> 5) & 0x3f, 2 * (time & 0x1f)).getTime();
}

// Stored name (decoded as the zip library decodes it) to time in milliseconds. A zip64 archive, or
// one without an end record, gives no times; a walk cut short keeps the times found before the cut.
export function readEntryTimes(bytes: Uint8Array): Map<string, number> {
  const times = new Map<string, number>();
  const end = bytes.length >= END_RECORD ? findEndRecord(bytes) : -1;
  if (end < 0) return times;
  const count = u16(bytes, end + 10);
  let at = u32(bytes, end + 16);
  if (count === 0xffff || at === 0xffffffff) return times;
  try {
    for (let i = 0; i < count && u32(bytes, at) === CENTRAL_SIGNATURE; i++) {
      const nameLength = u16(bytes, at + 28);
      const nameStart = at + CENTRAL_HEADER;
      if (nameStart + nameLength > bytes.length) break;
      const utf8 = (u16(bytes, at + 8) & UTF8_NAME_FLAG) !== 0;
      const name = strFromU8(bytes.subarray(nameStart, nameStart + nameLength), !utf8);
      times.set(name, dosTime(u16(bytes, at + 14), u16(bytes, at + 12)));
      at = nameStart + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
    }
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
  }
  return times;
}
