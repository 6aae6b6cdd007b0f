// Reading command lines (arguments, drive letters, paths, the command word), the help lines, and the
// quoting of names for /bin/sh, checked by running the quoted names through the real shell.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { helpLines } from '../src/cmdline/help_box';
import { isRooted, knownOptions, parseCommand, quoteForShell, splitArgs, splitDrive, splitLeadingOptions, splitOptions, splitPath } from '../src/cmdline/tokens';

describe('splitArgs', () => {
  it.each([
    ['a b  c', ['a', 'b', 'c']],
    ['"my file.txt" dst', ['my file.txt', 'dst']],
    ['"" x', ['', 'x']],
    ['a"b c"d', ['a"b', 'c"d']],
    ['"open end', ['"open', 'end']],
    ["'my file.txt' dst", ['my file.txt', 'dst']],
    ["'it'\\''s' x", ["it's", 'x']],
    ["'$(touch x)'", ['$(touch x)']],
    ["it's", ["it's"]],
    ['', []],
  ])('%j', (line, args) => {
    expect(splitArgs(line)).toEqual(args);
  });
});

describe('parseCommand', () => {
  it.each([
    ['cd..', { cmd: 'cd', arg: '..', args: ['..'] }],
    ['CD\\', { cmd: 'cd', arg: '\\', args: ['\\'] }],
    ['chdir/tmp', { cmd: 'cd', arg: '/tmp', args: ['/tmp'] }],
    ['cd /d E:/x', { cmd: 'cd', arg: '/d E:/x', args: ['/d', 'E:/x'] }],
    ['  COPY  *.txt   "new dir"  ', { cmd: 'copy', arg: '*.txt   "new dir"', args: ['*.txt', 'new dir'] }],
    ['cdrom', { cmd: 'cdrom', arg: '', args: [] }],
    ['D:', { cmd: 'd:', arg: '', args: [] }],
    ['printf hi > out.txt', { cmd: 'printf', arg: 'hi > out.txt', args: ['hi', '>', 'out.txt'] }],
  ])('%j', (line, parsed) => {
    expect(parseCommand(line)).toEqual(parsed);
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
    [['-rf', 'sub'], { options: ['-rf'], operands: ['sub'] }],
    [['./-rf', 'sub'], { options: [], operands: ['./-rf', 'sub'] }],
    [['-r', '--', '-rf'], { options: ['-r'], operands: ['-rf'] }],
    [['a', '-b'], { options: [], operands: ['a', '-b'] }],
  ])('splitOptions %j', (args, split) => {
    expect(splitOptions(args)).toEqual(split);
  });

  it.each([
    ['-p p1/p2', { options: ['-p'], rest: 'p1/p2' }],
    ['-p -- -x y', { options: ['-p'], rest: '-x y' }],
    ['my folder', { options: [], rest: 'my folder' }],
    ['-p', { options: ['-p'], rest: '' }],
  ])('splitLeadingOptions %j', (text, split) => {
    expect(splitLeadingOptions(text)).toEqual(split);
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

  it('reads a quoted name back as the same one argument', () => {
    for (const name of hostile.filter((n) => !/\s/.test(n) || n === 'a b')) {
      expect(splitArgs(`del ${quoteForShell(name)}`)).toEqual(['del', name]);
    }
  });
});
