// Zip fixtures for tests, made with fflate, plus the few byte patches that give a zip fflate does not
// write itself: a name without the UTF-8 flag holding a Latin-1 byte, and an end marked as zip64.

import { unzipSync, zipSync, type Zippable } from 'fflate';

export type FixtureFiles = Record<string, string | Uint8Array | null>; // null: a folder entry

export function makeZip(files: FixtureFiles, mtime = new Date(2021, 4, 6, 7, 8, 10), level: 0 | 6 = 6): Uint8Array {
  const tree: Zippable = {};
  for (const [name, content] of Object.entries(files)) {
    // fflate tells files from folders with instanceof: the encoder's array is of another realm in jsdom
    const data = content === null ? new Uint8Array(0) : typeof content === 'string' ? Uint8Array.from(new TextEncoder().encode(content)) : content;
    tree[name] = [data, { mtime, level }];
  }
  return zipSync(tree);
}

// Every occurrence of one byte sequence replaced by another of the same length.
export function patchBytes(zip: Uint8Array, from: Uint8Array, to: Uint8Array): Uint8Array {
  const out = zip.slice();
  for (let at = 0; at + from.length <= out.length; at++) {
    if (from.every((b, i) => out[at + i] === b)) out.set(to, at);
  }
  return out;
}

function u32(view: DataView, at: number): number {
  return view.getUint32(at, true);
}

// The same entries behind a zip64 end record and locator, the classic end record pointing at them.
export function markZip64(zip: Uint8Array): Uint8Array {
  const end = zip.length - 22;
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const count = view.getUint16(end + 10, true);
  const cdSize = u32(view, end + 12);
  const cdOffset = u32(view, end + 16);
  const out = new Uint8Array(end + 56 + 20 + 22);
  out.set(zip.subarray(0, end));
  const o = new DataView(out.buffer);
  o.setUint32(end, 0x06064b50, true);
  o.setBigUint64(end + 4, 44n, true);
  o.setUint16(end + 12, 45, true);
  o.setUint16(end + 14, 45, true);
  o.setBigUint64(end + 24, BigInt(count), true);
  o.setBigUint64(end + 32, BigInt(count), true);
  o.setBigUint64(end + 40, BigInt(cdSize), true);
  o.setBigUint64(end + 48, BigInt(cdOffset), true);
  const locator = end + 56;
  o.setUint32(locator, 0x07064b50, true);
  o.setBigUint64(locator + 8, BigInt(end), true);
  o.setUint32(locator + 16, 1, true);
  const last = locator + 20;
  o.setUint32(last, 0x06054b50, true);
  o.setUint16(last + 8, 0xffff, true);
  o.setUint16(last + 10, 0xffff, true);
  o.setUint32(last + 12, cdSize, true);
  o.setUint32(last + 16, 0xffffffff, true);
  return out;
}

// Every entry said to be made on `host` (the high byte of "version made by"; fflate writes 0, MS-DOS).
export function madeOnHost(zip: Uint8Array, host: number): Uint8Array {
  const out = zip.slice();
  const view = new DataView(out.buffer);
  const end = out.length - 22;
  for (let at = u32(view, end + 16); at < end && u32(view, at) === 0x02014b50; ) {
    out[at + 5] = host;
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

// Stored name → compression method of each entry, in central-directory order.
export function methodsOf(zip: Uint8Array): [string, number][] {
  const methods: [string, number][] = [];
  unzipSync(zip, { filter: (f) => (methods.push([f.name, f.compression]), false) });
  return methods;
}

export async function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

// Deep equality of vitest walks a typed array element by element: far too slow for large files.
export function sameBytes(a: Uint8Array | undefined, b: Uint8Array): boolean {
  return a !== undefined && Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength));
}

// One entry of a zip as it is stored: its raw name, its central record with the local header's offset
// blanked (so that records of one entry at different places compare equal) and its local header and data.
export interface StoredRecord {
  name: string; // the name bytes as Latin-1
  flags: number;
  madeBy: number;
  attributes: number;
  central: string; // hex
  local: string; // hex
}

export function storedRecords(zip: Uint8Array): StoredRecord[] {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  let end = zip.length - 22;
  while (view.getUint32(end, true) !== 0x06054b50) end--;
  const records: StoredRecord[] = [];
  const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
  for (let i = 0, at = view.getUint32(end + 16, true); i < view.getUint16(end + 10, true); i++) {
    const next = at + 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const central = zip.slice(at, next);
    new DataView(central.buffer).setUint32(42, 0, true);
    const offset = view.getUint32(at + 42, true);
    const localEnd = offset + 30 + view.getUint16(offset + 26, true) + view.getUint16(offset + 28, true) + view.getUint32(at + 20, true);
    records.push({
      name: String.fromCharCode(...zip.subarray(at + 46, at + 46 + view.getUint16(at + 28, true))),
      flags: view.getUint16(at + 8, true),
      madeBy: view.getUint16(at + 4, true),
      attributes: view.getUint32(at + 38, true),
      central: hex(central),
      local: hex(zip.subarray(offset, localEnd)),
    });
    at = next;
  }
  return records;
}
