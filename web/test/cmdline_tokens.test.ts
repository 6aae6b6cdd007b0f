// Reading command lines (the command word, options, drive letters, paths), the help lines, and the quoting
// of names for /bin/sh, checked by running the quoted names through the real shell.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { helpLines } from '../src/cmdline/help_box';
import { isGlob } from '../src/cmdline/shell_globs';
import { readLine } from '../src/cmdline/shell_words';
import { isRooted, knownOptions, parseCommand, quoteForShell, splitDrive, splitOptions, splitPath } from '../src/cmdline/tokens';

describe('parseCommand', () => {
  const texts = (line: string) => {
    const { cmd, words, shellOnly } = parseCommand(line);
    return { cmd, words: words.map((word) => word.text), shellOnly };
  };
  it.each([
    ['cd..', { cmd: 'cd', words: ['..'], shellOnly: false }],
    ['CD\\', { cmd: 'cd', words: ['\\'], shellOnly: false }],
    ['chdir/tmp', { cmd: 'cd', words: ['/tmp'], shellOnly: false }],
    ['cd /d E:/x', { cmd: 'cd', words: ['/d', 'E:/x'], shellOnly: false }],
    ['  COPY  *.txt   "new dir"  ', { cmd: 'copy', words: ['*.txt', 'new dir'], shellOnly: false }],
    ['"rm" x', { cmd: 'rm', words: ['x'], shellOnly: false }],
    ['cdrom', { cmd: 'cdrom', words: [], shellOnly: false }],
    ['D:', { cmd: 'd:', words: [], shellOnly: false }],
    ['# only a comment', { cmd: '', words: [], shellOnly: false }],
    ['printf hi > out.txt', { cmd: 'printf', words: ['hi', '>', 'out.txt'], shellOnly: true }],
  ])('%j', (line, parsed) => {
    expect(texts(line)).toEqual(parsed);
  });
});

describe('drives and paths', () => {
  it.each([
    ['d:/x', { letter: 'D', rest: '/x' }],
    ['C:', { letter: 'C', rest: '' }],
    ['e:name\nmore', { letter: 'E', rest: 'name\nmore' }],
    ['/home/ann', { rest: '/home/ann' }],
    ['ab:', { rest: 'ab:' }],
    ['1:', { rest: '1:' }],
  ])('splitDrive %j', (text, split) => {
    expect(splitDrive(text)).toEqual(split);
  });

  // A desktop drive's names may hold "\\"; a zip's or the browser storage's may not, so there it separates.
  const desktop = {};
  const zip = { noBackslash: true } as const;
  it.each([
    ['a\\b/c', desktop, ['a\\b', 'c']],
    ['a\\b/c', zip, ['a', 'b', 'c']],
    ['//a///b\\\\', zip, ['a', 'b']],
    ['back\\slash', desktop, ['back\\slash']],
    ['', desktop, []],
    ['..', desktop, ['..']],
  ])('splitPath %j on %j', (text, place, parts) => {
    expect(splitPath(text, place)).toEqual(parts);
  });

  it.each([
    ['/x', desktop, true],
    ['\\x', desktop, false],
    ['\\x', zip, true],
    ['x/y', zip, false],
    ['', desktop, false],
  ])('isRooted %j on %j', (text, place, rooted) => {
    expect(isRooted(text, place)).toBe(rooted);
  });
});

describe('options of the built-in commands', () => {
  it.each([
    ['-rf sub', { options: ['-rf'], operands: ['sub'] }],
    ['./-rf sub', { options: [], operands: ['./-rf', 'sub'] }],
    ['-r -- -rf', { options: ['-r'], operands: ['-rf'] }],
    ["'-r' x", { options: ['-r'], operands: ['x'] }],
    ['a -b', { options: [], operands: ['a', '-b'] }],
  ])('splitOptions %j', (line, split) => {
    const { options, operands } = splitOptions(readLine(line).words);
    expect({ options, operands: operands.map((word) => word.text) }).toEqual(split);
  });

  it.each([
    [['-rf', '-R', '--force'], true],
    [['-ri'], false],
    [['-'], false],
    [['--recursive', '--interactive'], false],
  ])('knownOptions %j of rRf', (options, known) => {
    expect(knownOptions(options, 'rRf', ['recursive', 'force'])).toBe(known);
  });
});

describe('the help box', () => {
  it('lists the commands with the drive forms written the Linux way', () => {
    const lines = helpLines();
    expect(lines).toHaveLength(11);
    expect(lines[0]).toBe('Typing in a panel fills the command line; Enter runs it, Esc clears it.');
    expect(lines[2]).toBe('cd <path>        change folder: cd D:/Projects, cd /Documents, cd .., cd/ , cd /d E:/x');
    expect(lines[10]).toBe('Ctrl+E history, Ctrl+Enter inserts the file name under the cursor, Ctrl+S type-ahead search.');
  });
});

describe('names quoted for /bin/sh', () => {
  const hostile = [
    '$(touch x)',
    '`touch x`',
    "it's",
    "''",
    'a b',
    '"dq"',
    '$HOME',
    '${IFS}',
    'a;b',
    'a|b&c',
    '>out',
    '*',
    '-n',
    'back\\slash',
    'new\nline',
    'tab\there',
    '!bang',
    '~user',
    '#hash',
    'ünï',
  ];

  it.each(hostile)('%j is printed unchanged by printf', (name) => {
    const out = execFileSync('/bin/sh', ['-c', `printf %s ${quoteForShell(name)}`], { cwd: '/', encoding: 'utf8' });
    expect(out).toBe(name);
  });

  it('leaves plain names as they are and quotes the rest with single quotes only', () => {
    expect(['a-b_c.txt', 'x,y@z%1=2:3/4+5'].map(quoteForShell)).toEqual(['a-b_c.txt', 'x,y@z%1=2:3/4+5']);
    expect(quoteForShell('$(touch x)')).toBe("'$(touch x)'");
    expect(quoteForShell("it's")).toBe("'it'\\''s'");
    expect(quoteForShell('a b')).not.toContain('"');
  });

  it('reads a quoted name back as the same one word, which matches only itself', () => {
    for (const name of hostile) {
      const { words, shellOnly } = readLine(`del ${quoteForShell(name)}`);
      expect({ words: words.map((word) => word.text), glob: isGlob(words[1].pattern), shellOnly }).toEqual({ words: ['del', name], glob: false, shellOnly: false });
    }
  });
});
