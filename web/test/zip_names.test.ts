// Names and modes between zips and the page: the page's name for stored name bytes (UTF-8 by the flag,
// by the Unicode path field, by being UTF-8 beyond ASCII, else Latin-1), and the name bytes, flag and
// Unix mode a new entry is written with, as Info-ZIP's zipinfo reads them back.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { afterAll, describe, expect, it } from 'vitest';
import { bytesOfName, nameOfBytes } from '../src/fs/name_bytes';
import { buildZip, type ZipEntry } from '../src/fs/zip_build';
import { crc32 } from '../src/fs/zip_crc';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { madeOnHost, patchBytes, storedRecords } from './support/zip_fixtures';

const latin1 = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const utf8 = (text: string) => Uint8Array.from(new TextEncoder().encode(text));
const UTF8_FLAG = 0x800;

const scratch = mkdtempSync(join(tmpdir(), 'zip-names-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

// What zipinfo says of each entry: its mode, the system it was made on, and its name as bytes (Latin-1).
function zipinfo(zip: Uint8Array): string[] {
  const file = join(scratch, 'z.zip');
  writeFileSync(file, zip);
  const out = spawnSync('zipinfo', [file], { encoding: 'latin1' }).stdout;
  return out
    .split('\n')
    .slice(2, -2)
    .map((line) => line.split(/ +/))
    .map((fields) => `${fields[0]} ${fields[2]} ${fields.slice(8).join(' ')}`);
}

describe('name bytes', () => {
  it.each<[string, number[], string]>([
    ['plain ASCII', [...utf8('a.txt')], 'a.txt'],
    ['UTF-8', [...utf8('é✓😀')], 'é✓😀'],
    ['a byte-order mark at the start', [0xef, 0xbb, 0xbf, 0x61], '\ufeffa'],
    ['a byte that is no UTF-8', [0x61, 0xff], 'a\u{10ffff}'],
    ['a cut sequence', [0xe2, 0x82, 0x61], '\u{10ffe2}\u{10ff82}a'],
    ['an encoded surrogate', [0xed, 0xa0, 0x80], '\u{10ffed}\u{10ffa0}\u{10ff80}'],
    ['an escape character itself', [...utf8('\u{10ff80}')], '\u{10fff4}\u{10ff8f}\u{10ffbe}\u{10ff80}'],
  ])('%s stands as the page name the core would give it, and back', (_, bytes, name) => {
    expect(nameOfBytes(Uint8Array.from(bytes))).toBe(name);
    expect([...bytesOfName(name)]).toEqual(bytes);
  });
});

// One entry named `placeholder` (plain ASCII, so fflate sets no flag), its name bytes then replaced by
// `stored` (the same length) in both headers.
function zipNamed(placeholder: string, stored: Uint8Array, extra?: Uint8Array): Uint8Array {
  const zip = zipSync({ [placeholder]: [utf8('content'), { mtime: new Date(2021, 4, 6), ...(extra && { extra: { 0x7075: extra } }) }] });
  return patchBytes(zip, latin1(placeholder), stored);
}

function unicodePath(stored: Uint8Array, name: string, crc = crc32(stored)): Uint8Array {
  const field = new Uint8Array(5 + utf8(name).length);
  field[0] = 1;
  new DataView(field.buffer).setUint32(1, crc, true);
  field.set(utf8(name), 5);
  return field;
}

async function shownNames(zip: Uint8Array): Promise<string[]> {
  const fs = await ZipFs.open('t', 't.zip', detachedHome(new Blob([zip as BlobPart])));
  return (await fs.list([])).map((entry) => entry.name);
}

// The UTF-8 flag set in every local and central header.
function withUtf8Flag(zip: Uint8Array): Uint8Array {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  for (let at = 0; at + 4 <= zip.length; at++) {
    const flags = { 0x04034b50: 6, 0x02014b50: 8 }[view.getUint32(at, true)];
    if (flags !== undefined) view.setUint16(at + flags, view.getUint16(at + flags, true) | UTF8_FLAG, true);
  }
  return zip;
}

describe('names read from a zip', () => {
  it.each<[string, () => Uint8Array, string]>([
    ['UTF-8 without the flag, as Unix zip tools write it', () => zipNamed('r__sum__.txt', utf8('résumé.txt')), 'résumé.txt'],
    ['Latin-1 without the flag, made on Unix', () => madeOnHost(zipNamed('caf_.txt', latin1('café.txt')), 3), 'café.txt'],
    ['code page 437 without the flag, made on MS-DOS (as fflate says)', () => zipNamed('caf_.txt', latin1('caf\x82.txt')), 'café.txt'],
    ['the Unicode path field over the stored name', () => zipNamed('caf_.txt', latin1('café.txt'), unicodePath(latin1('café.txt'), 'café ☕.txt')), 'café ☕.txt'],
    ['a Unicode path field of another name (its CRC-32 does not match)', () => madeOnHost(zipNamed('caf_.txt', latin1('café.txt'), unicodePath(latin1('cafe.txt'), 'café ☕.txt')), 3), 'café.txt'],
    ['bytes that are no UTF-8 under the flag', () => withUtf8Flag(zipNamed('a_.txt', Uint8Array.from([0x61, 0xff, ...utf8('.txt')]))), 'a\u{10ffff}.txt'],
  ])('%s', async (_, craft, name) => {
    expect(await shownNames(craft())).toEqual([name]);
  });
});

describe('names and modes written', () => {
  const entry = (name: string, mode?: number, dir = false): ZipEntry => ({ name, dir, mtime: 0, size: 1, mode, read: async () => utf8('x') });

  it('writes name bytes as they are, flagged as UTF-8 only beyond ASCII, made on Unix with the mode', async () => {
    const zip = await buildZip([entry('plain.txt'), entry('résumé.txt'), entry('caf\u{10ffe9}.txt'), entry('run.sh', 0o755), entry('tools', 0o700, true), entry('docs', undefined, true)]);
    expect(storedRecords(zip).map((r) => [r.name, r.flags & UTF8_FLAG])).toEqual([
      ['plain.txt', 0],
      [String.fromCharCode(...utf8('résumé.txt')), UTF8_FLAG],
      ['caf\u00e9.txt', 0],
      ['run.sh', 0],
      ['tools/', 0],
      ['docs/', 0],
    ]);
    expect(zipinfo(zip)).toEqual([
      '-rw-r--r-- unx plain.txt',
      `-rw-r--r-- unx ${String.fromCharCode(...utf8('résumé.txt'))}`,
      '-rw-r--r-- unx caf\u00e9.txt',
      '-rwxr-xr-x unx run.sh',
      'drwx------ unx tools/',
      'drwxr-xr-x unx docs/',
    ]);
  });
});
