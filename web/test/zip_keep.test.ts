// A write into a zip keeps every entry it did not change as it is stored: names the tree cannot show,
// several entries of one path, folder entries, Unix modes, links, times of a zip64 archive. Zips are
// made by Python's zipfile; Info-ZIP's zipinfo lists them before and after.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { markZip64, storedRecords } from './support/zip_fixtures';

const scratch = mkdtempSync(join(tmpdir(), 'zip-keep-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

// Entries as [name, Unix mode]; each holds its own name as content.
const CRAFTED: [string, number][] = [
  ['../x', 0o100644],
  ['a/../../x', 0o100644],
  ['..', 0o100644],
  ['', 0o100644],
  ['dup.txt', 0o100644],
  ['dup.txt', 0o100600],
  ['d/x.txt', 0o100644],
  ['d//x.txt', 0o100644],
  ['./d/x.txt', 0o100644],
  ['folder/', 0o040755],
  ['run.sh', 0o100755],
  ['link', 0o120777],
];

function pythonZip(entries: readonly [string, number][]): Uint8Array {
  const script = `
import io, json, sys, zipfile, warnings
warnings.simplefilter('ignore')
out = io.BytesIO()
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, mode in json.loads(sys.argv[1]):
        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
        info.create_system = 3
        info.external_attr = (mode << 16) | (0x10 if name.endswith('/') else 0)
        z.writestr(info, ('target' if mode >> 12 == 0o12 else 'content of ' + name) * 4)
sys.stdout.buffer.write(out.getvalue())
`;
  return Uint8Array.from(execFileSync('/usr/bin/python3', ['-c', script, JSON.stringify(entries)]));
}

// zipinfo's line of each entry (mode, system, sizes, method, time to the second, name).
function zipinfo(zip: Uint8Array): string[] {
  const file = join(scratch, 'z.zip');
  writeFileSync(file, zip);
  return spawnSync('zipinfo', ['-T', file], { encoding: 'latin1' }).stdout.split('\n').slice(2, -2);
}

function pythonTest(zip: Uint8Array): string {
  const file = join(scratch, 't.zip');
  writeFileSync(file, zip);
  return execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-t', file], { encoding: 'utf8' }).trim();
}

// The zip's comment as Python's zipfile reads it, in hex.
function pythonComment(zip: Uint8Array): string {
  const file = join(scratch, 'c.zip');
  writeFileSync(file, zip);
  return execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).comment.hex())', file], { encoding: 'utf8' });
}

// The zip, which has none, with `comment` after its classic end record.
function withComment(zip: Uint8Array, comment: Uint8Array): Uint8Array {
  const out = new Uint8Array(zip.length + comment.length);
  out.set(zip);
  out.set(comment, zip.length);
  new DataView(out.buffer).setUint16(zip.length - 2, comment.length, true);
  return out;
}

async function writeOneFile(zip: Uint8Array): Promise<Uint8Array> {
  const written: Uint8Array[] = [];
  const fs = await ZipFs.open('t', 't.zip', detachedHome(new Blob([zip as BlobPart]), async (zip) => void written.push(zip)));
  await fs.write(['new.txt'], new File(['new'], 'new.txt', { lastModified: new Date(2022, 5, 6, 7, 8, 10).getTime() }));
  await fs.flush();
  return written[0];
}

describe('a write into a zip', { timeout: 60_000 }, () => {
  it.each([
    ['an ordinary zip', () => pythonZip(CRAFTED)],
    ['a zip64 archive', () => markZip64(pythonZip(CRAFTED))],
  ])('keeps every other entry of %s as it is stored', async (_, craft) => {
    const zip = craft();
    const before = zipinfo(zip);
    expect(before).toHaveLength(CRAFTED.length);
    const after = await writeOneFile(zip);
    expect(zipinfo(after)).toEqual([...before, '-rw-r--r--  2.0 unx        3 bx stor 20220606.070810 new.txt']);
    expect(pythonTest(after)).toBe('Done testing');
    expect(spawnSync('unzip', ['-tqq', join(scratch, 't.zip')]).status).toBe(0);
  });

  it.each([
    ['an ordinary zip', () => pythonZip(CRAFTED)],
    ['a zip64 archive', () => markZip64(pythonZip(CRAFTED))],
  ])('keeps the comment of %s byte for byte', async (_, craft) => {
    // lines as zip -z ends them, and a byte that is not ASCII
    const comment = Uint8Array.from(Buffer.from('made by zip -z\r\nsecond line: caf\xe9', 'latin1'));
    const zip = withComment(craft(), comment);
    const hex = Buffer.from(comment).toString('hex');
    expect(pythonComment(zip)).toBe(hex);
    const after = await writeOneFile(zip);
    expect(pythonComment(after)).toBe(hex);
    expect(spawnSync('unzip', ['-tqq', join(scratch, 'c.zip')]).status).toBe(0);
  });

  it('keeps the records of a zip made by Info-ZIP zip byte for byte, extra fields and attributes included', async () => {
    const folder = mkdtempSync(join(scratch, 'src-'));
    writeFileSync(join(folder, 'a.txt'), 'alpha '.repeat(100));
    writeFileSync(join(folder, 'b.txt'), 'bravo');
    execFileSync('zip', ['-q', 'made.zip', 'a.txt', 'b.txt'], { cwd: folder });
    const zip = Uint8Array.from(readFileSync(join(folder, 'made.zip')));
    const after = await writeOneFile(zip);
    expect(storedRecords(after).slice(0, 2)).toEqual(storedRecords(zip));
    expect(storedRecords(after).map((r) => r.name)).toEqual(['a.txt', 'b.txt', 'new.txt']);
  });
});
