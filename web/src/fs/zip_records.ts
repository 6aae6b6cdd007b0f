// The records of a zip file that the page writes: local and central headers of new entries, the
// central record of an entry carried over as stored (at its new place), and the end records (zip64
// ones when the figures need them) with the zip's comment. An entry written whole has its sizes and CRC-32 in
// its local header; one written while it is compressed says so with flag bit 3, and a data descriptor after its
// data carries them. A new entry's time is in both headers twice: as an MS-DOS time in local time, which
// every reader knows, and in the extended-timestamp field as Unix seconds, which holds it to the second in
// any time zone.

import { CENTRAL_SIGNATURE, DESCRIPTOR_FLAG, DESCRIPTOR_SIGNATURE, END_SIGNATURE, EXTENDED_TIME_ID, HAS_MODIFICATION_TIME, LOCAL_SIGNATURE, UTF8_NAME_FLAG, ZIP64_END_SIGNATURE, ZIP64_LOCATOR_SIGNATURE, ZIP64_MARK_U16, ZIP64_MARK_U32 } from './zip_format';

// made on Unix, by a writer of version 2.0 of the format
const MADE_BY = (3 << 8) | 20;
const NEEDED = 20;
const ZIP64_NEEDED = 45;
const DOS_FOLDER = 0x10;
const DOS_READ_ONLY = 0x01;
const OWNER_WRITE = 0o200;
// the field's id, length, flags and modification time
const EXTENDED_TIME_FIELD = 9;

// One new entry: `name` are the stored bytes (a folder's end in "/").
export interface NewRecord {
  name: Uint8Array;
  utf8: boolean;
  method: number;
  flags: number; // the method's own flag bits
  mtime: number; // milliseconds, a time MS-DOS dates can hold
  crc: number;
  compressedSize: number;
  size: number;
  mode: number; // Unix mode, file type included
}

class RecordWriter {
  readonly bytes: Uint8Array;
  private readonly view: DataView;
  private at = 0;

  constructor(length: number) {
    this.bytes = new Uint8Array(length);
    this.view = new DataView(this.bytes.buffer);
  }

  u8(value: number): this {
    this.view.setUint8(this.at, value);
    this.at += 1;
    return this;
  }

  u16(value: number): this {
    this.view.setUint16(this.at, value, true);
    this.at += 2;
    return this;
  }

  u32(value: number): this {
    this.view.setUint32(this.at, value >>> 0, true);
    this.at += 4;
    return this;
  }

  u64(value: number): this {
    this.view.setBigUint64(this.at, BigInt(value), true);
    this.at += 8;
    return this;
  }

  put(bytes: Uint8Array): this {
    this.bytes.set(bytes, this.at);
    this.at += bytes.length;
    return this;
  }
}

function tooLarge(): Error {
  return new Error('The zip would be larger than 4 GiB.');
}

function checked32(value: number): number {
  if (value >= ZIP64_MARK_U32) throw tooLarge();
  return value;
}

// The zip so far, `length` bytes, still within what its records can point at.
export function checkZipLength(length: number): void {
  checked32(length);
}

// MS-DOS date and time in local time, to two seconds.
function dosDateTime(mtime: number): { date: number; time: number } {
  const d = new Date(mtime);
  return {
    date: ((d.getFullYear() - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
  };
}

// The page knows only the modification time: local and central fields are alike.
function extendedTime(out: RecordWriter, record: NewRecord): void {
  out.u16(EXTENDED_TIME_ID).u16(EXTENDED_TIME_FIELD - 4).u8(HAS_MODIFICATION_TIME).u32(Math.floor(record.mtime / 1000));
}

function generalFlags(record: NewRecord): number {
  return record.flags | (record.utf8 ? UTF8_NAME_FLAG : 0);
}

// The fields that local and central headers share, from "version needed" to the name's length.
function commonFields(out: RecordWriter, record: NewRecord): void {
  const { date, time } = dosDateTime(record.mtime);
  out.u16(NEEDED).u16(generalFlags(record)).u16(record.method).u16(time).u16(date);
  out.u32(record.crc).u32(checked32(record.compressedSize)).u32(checked32(record.size)).u16(record.name.length);
}

export function localHeader(record: NewRecord): Uint8Array {
  const out = new RecordWriter(30 + record.name.length + EXTENDED_TIME_FIELD);
  out.u32(LOCAL_SIGNATURE);
  commonFields(out, record);
  out.u16(EXTENDED_TIME_FIELD).put(record.name);
  extendedTime(out, record);
  return out.bytes;
}

// The form of an entry whose figures follow its data: flag bit 3 set; in its local header they are zero.
export function described(record: NewRecord): NewRecord {
  return { ...record, flags: record.flags | DESCRIPTOR_FLAG };
}

export function describedLocalHeader(record: NewRecord): Uint8Array {
  return localHeader({ ...described(record), crc: 0, compressedSize: 0, size: 0 });
}

export function dataDescriptor(record: NewRecord): Uint8Array {
  const out = new RecordWriter(16);
  out.u32(DESCRIPTOR_SIGNATURE).u32(record.crc).u32(checked32(record.compressedSize)).u32(checked32(record.size));
  return out.bytes;
}

function externalAttributes(mode: number): number {
  const isFolder = (mode & 0o170000) === 0o040000;
  const dos = (isFolder ? DOS_FOLDER : 0) | (mode & OWNER_WRITE ? 0 : DOS_READ_ONLY);
  return ((mode << 16) | dos) >>> 0;
}

export function centralHeader(record: NewRecord, offset: number): Uint8Array {
  const out = new RecordWriter(46 + record.name.length + EXTENDED_TIME_FIELD);
  out.u32(CENTRAL_SIGNATURE).u16(MADE_BY);
  commonFields(out, record);
  out.u16(EXTENDED_TIME_FIELD).u16(0).u16(0).u16(0).u32(externalAttributes(record.mode)).u32(checked32(offset));
  out.put(record.name);
  extendedTime(out, record);
  return out.bytes;
}

// A stored central record with the offset of its local header changed to where it now lies.
export function movedCentral(stored: Uint8Array, offsetField: { at: number; wide: boolean }, offset: number): Uint8Array {
  const record = stored.slice();
  const view = new DataView(record.buffer);
  if (offsetField.wide) view.setBigUint64(offsetField.at, BigInt(offset), true);
  else view.setUint32(offsetField.at, checked32(offset), true);
  return record;
}

// A record with its name (of `nameLength` bytes at `nameAt`, its length kept at `lengthAt`) replaced.
function withName(record: Uint8Array, lengthAt: number, nameAt: number, name: Uint8Array, flagsAt: number, utf8: boolean): Uint8Array {
  const oldLength = record[lengthAt]! | (record[lengthAt + 1]! << 8);
  const out = new Uint8Array(record.length - oldLength + name.length);
  out.set(record.subarray(0, nameAt));
  out.set(name, nameAt);
  out.set(record.subarray(nameAt + oldLength), nameAt + name.length);
  const view = new DataView(out.buffer);
  view.setUint16(lengthAt, name.length, true);
  const flags = view.getUint16(flagsAt, true);
  view.setUint16(flagsAt, utf8 ? flags | UTF8_NAME_FLAG : flags & ~UTF8_NAME_FLAG, true);
  return out;
}

// A stored entry under a new name: its local header (`head`, with name and extra field) and central record
// with the name and its UTF-8 flag changed; extra fields and attributes as stored. The offset field moves
// with the name when it lies in the zip64 field after it.
export function renamedRecords(
  stored: { head: Uint8Array; central: Uint8Array; offsetField: { at: number; wide: boolean } },
  name: Uint8Array,
  utf8: boolean,
): { head: Uint8Array; central: Uint8Array; offsetField: { at: number; wide: boolean } } {
  const central = withName(stored.central, 28, 46, name, 8, utf8);
  const shift = central.length - stored.central.length;
  const { at, wide } = stored.offsetField;
  return { head: withName(stored.head, 26, 30, name, 6, utf8), central, offsetField: { at: wide ? at + shift : at, wide } };
}

// The end of the zip for `count` central records of `size` bytes starting at `start`, with the zip's
// `comment`; a zip64 end record and its locator come first when a figure does not fit the classic one.
export function endRecords(count: number, start: number, size: number, comment: Uint8Array): Uint8Array {
  const zip64 = count > ZIP64_MARK_U16 || start >= ZIP64_MARK_U32 || size >= ZIP64_MARK_U32;
  const out = new RecordWriter(22 + (zip64 ? 56 + 20 : 0) + comment.length);
  if (zip64) {
    const record = start + size;
    out.u32(ZIP64_END_SIGNATURE).u64(44).u16(MADE_BY).u16(ZIP64_NEEDED).u32(0).u32(0);
    out.u64(count).u64(count).u64(size).u64(start);
    out.u32(ZIP64_LOCATOR_SIGNATURE).u32(0).u64(record).u32(1);
  }
  out.u32(END_SIGNATURE).u16(0).u16(0);
  out.u16(Math.min(count, ZIP64_MARK_U16)).u16(Math.min(count, ZIP64_MARK_U16));
  out.u32(Math.min(size, ZIP64_MARK_U32)).u32(Math.min(start, ZIP64_MARK_U32)).u16(comment.length).put(comment);
  return out.bytes;
}
