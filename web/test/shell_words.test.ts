// Reading a line into words and matching its patterns, each case checked against the real shells: /bin/sh
// prints the words it reads, bash the names a pattern expands to in a folder of odd names.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { isGlob, nameGlob } from '../src/cmdline/shell_globs';
import { readLine } from '../src/cmdline/shell_words';

const HOME = '/home/ann';

// The words as a program started by the shell gets them; "~" is the home folder.
function shellWords(line: string): string[] {
  const out = execFileSync('/bin/sh', ['-c', `printf '%s\\0' ${line}`], { cwd: tmpdir(), env: { HOME, LC_ALL: 'C.UTF-8' }, encoding: 'utf8' });
  return out.split('\0').slice(0, -1);
}

describe('words as /bin/sh reads them', () => {
  it.each([
    'a\\ b',
    'a\\"b',
    "it\\'s",
    "x'a;b'",
    `'a b'"c d"`,
    `"q"'r'`,
    '~/"h y"',
    'k1 # note',
    'a#b \\#x "#y" #z',
    '"a\\\\b" "a\\$b" "a\\b" a\\\\b',
    "'back\\slash'",
    '"" a""b',
    '~ "~" ~\'/x\' \\~/x ~/x a~ ~"/x"',
    "'it'\\''s' \"it's\"",
    'a\\',
    'x\\ \\ y é\\ ü',
    '"a\\`b" a\\;b a\\|b a\\&b a\\>b',
    "sub\\ dir/f.txt 'sub dir'/f2 \"sub dir\"/",
  ])('%s', (line) => {
    const read = readLine(line);
    expect(read.shellOnly).toBe(false);
    expect(read.words.map((word) => (word.home ? HOME + word.text.slice(1) : word.text))).toEqual(shellWords(line));
  });

  it.each([
    ['touch a; touch b', true],
    ['touch it\\\'s; touch b2', true],
    ['md O\\\'Brien && touch c2', true],
    ['a | b', true],
    ['a > b', true],
    ['(a)', true],
    ['echo $x', true],
    ['echo "$x"', true],
    ['echo `x`', true],
    ['echo "open', true],
    ["echo 'open", true],
    ['ls ~root/x', true],
    ["rm 'x;y' \"a&b\" 'pipe|' '$x'", false],
    ['touch a\\;b "a\\$b" a\\>b', false],
    ['touch k # ; $x `y`', false],
    ['touch {a,b} [c] a=b', false],
  ])('%s is only the shell\'s: %s', (line, shellOnly) => {
    expect(readLine(line).shellOnly).toBe(shellOnly);
  });
});

describe('patterns as bash matches them', () => {
  const folder = mkdtempSync(join(tmpdir(), 'qv-globs-'));
  const names = ['a.txt', 'A.TXT', 'b.txt', '.hidden', '.h.txt', 'ab', 'a b', '[x]', 'x', 'x*', 'é.txt', 'Z9', '-dash', 'q?', 'a]'];
  for (const name of names) writeFileSync(join(folder, name), '');

  // What bash hands a program for the word: the matching names in order, or the word itself when none match.
  function bashExpands(word: string): string[] {
    const out = execFileSync('bash', ['--norc', '--noprofile', '-c', `printf '%s\\0' ${word}`], { cwd: folder, env: { LC_ALL: 'C.UTF-8' }, encoding: 'utf8' });
    return out.split('\0').slice(0, -1);
  }

  function expands(word: string): string[] {
    const [read] = readLine(word).words;
    const glob = nameGlob(read.pattern);
    const matches = isGlob(read.pattern) ? names.filter((name) => glob.test(name)).sort((a, b) => (a < b ? -1 : 1)) : [];
    return matches.length > 0 ? matches : [read.text];
  }

  it.each([
    '*.txt',
    '*.TXT',
    '?.txt',
    '[ab]*',
    '[!a]*',
    '[^a]*',
    '.*',
    '*',
    '[[:upper:]]*',
    '[[:digit:][:upper:]]?',
    '[a-b]*',
    '*[]]',
    '[]x]*',
    '\\[x\\]',
    '"[x]"',
    '[x]',
    'x\\*',
    "'x*'",
    'x*',
    'q\\?',
    '*.[tT][xX][tT]',
    '[',
    'a[',
    '?',
    '??',
    '[-]*',
    '*\\ *',
    '"a "*',
    '[.]*',
    '\\.*',
    '*.none',
    '[z-a]*',
  ])('%s', (word) => {
    expect(expands(word)).toEqual(bashExpands(word));
  });
});
