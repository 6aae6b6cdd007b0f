// No two modules of the page import each other, directly or through others, and no folder of the page
// imports a folder above it: type-only imports, re-exports and dynamic imports count like any other import.
// @vitest-environment node
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const SRC = resolve(import.meta.dirname, '../src');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.ts$/.test(name) ? [path] : [];
  });
}

function specifiers(text: string): string[] {
  return ts.preProcessFile(text, true, true).importedFiles.map((f) => f.fileName);
}

// A relative specifier names a file as written, without its ".ts", or a folder's index.ts.
function resolveImport(from: string, specifier: string): string {
  const base = resolve(dirname(from), specifier);
  const found = [base + '.ts', join(base, 'index.ts'), base].find((p) => existsSync(p) && statSync(p).isFile());
  if (!found) throw new Error(`${relative(SRC, from)} imports ${specifier}, which is not there`);
  return found;
}

function importGraph(files: readonly string[]): Map<string, string[]> {
  return new Map(
    files.map((file) => [
      file,
      specifiers(readFileSync(file, 'utf8'))
        .filter((s) => s.startsWith('.'))
        .map((s) => resolveImport(file, s))
        .filter((target) => target.endsWith('.ts')),
    ]),
  );
}

// The first circle found by a depth-first walk, as the list of its files with the first repeated at
// the end; empty when there is none.
function findCircle(graph: ReadonlyMap<string, readonly string[]>): string[] {
  const done = new Set<string>();
  const path: string[] = [];
  const onPath = new Set<string>();
  const visit = (node: string): string[] => {
    if (onPath.has(node)) return [...path.slice(path.indexOf(node)), node];
    if (done.has(node)) return [];
    path.push(node);
    onPath.add(node);
    for (const next of graph.get(node) ?? []) {
      const circle = visit(next);
      if (circle.length) return circle;
    }
    path.pop();
    onPath.delete(node);
    done.add(node);
    return [];
  };
  for (const node of graph.keys()) {
    const circle = visit(node);
    if (circle.length) return circle;
  }
  return [];
}

describe('imports of web/src', () => {
  it('the walk finds a circle closed by a type-only import, and none in a chain', () => {
    const text = "import { b } from './b';\nimport type { C } from './c';\nexport { d } from './d';\nconst e = import('./e');";
    expect(specifiers(text)).toEqual(['./b', './c', './d', './e']);
    expect(findCircle(new Map([['a', ['b']], ['b', ['c']], ['c', ['a']]]))).toEqual(['a', 'b', 'c', 'a']);
    expect(findCircle(new Map([['a', ['b']], ['b', ['c']], ['c', []]]))).toEqual([]);
  });

  it('form no circle', () => {
    const graph = importGraph(sourceFiles(SRC));
    expect(graph.get(join(SRC, 'main.ts'))?.length).toBeGreaterThan(0);
    expect(findCircle(graph).map((file) => relative(SRC, file)).join(' -> ')).toBe('');
  });
});

// The folders of web/src from the bottom up; a module may import its own folder and the folders below.
const FOLDER_ORDER = [
  'shell', 'ui', 'fs', 'viewer', 'panels', 'ops', 'archive', 'tools', 'skins', 'pickers', 'rename', 'search',
  'menus', 'help', 'cmdline', 'transfers', 'commands', 'app', '.',
];

function folderOf(file: string): string {
  const parts = relative(SRC, file).split('/');
  return parts.length > 1 ? parts[0] : '.';
}

// Every import from a folder to one above it, as "importer -> imported" relative to web/src.
function backImports(graph: ReadonlyMap<string, readonly string[]>): string[] {
  const rank = (file: string) => {
    const at = FOLDER_ORDER.indexOf(folderOf(file));
    if (at < 0) throw new Error(`the folder of ${relative(SRC, file)} has no place in the folder order`);
    return at;
  };
  return [...graph].flatMap(([file, targets]) =>
    targets.filter((target) => rank(target) > rank(file)).map((target) => `${relative(SRC, file)} -> ${relative(SRC, target)}`),
  );
}

describe('folders of web/src', () => {
  it('import only their own folder and the folders below', () => {
    expect(backImports(importGraph(sourceFiles(SRC)))).toEqual([]);
  });

  it('a folder that imports one above it is found', () => {
    const graph = new Map([
      [join(SRC, 'panels/a.ts'), [join(SRC, 'fs/b.ts')]],
      [join(SRC, 'fs/b.ts'), [join(SRC, 'panels/c.ts'), join(SRC, 'fs/d.ts')]],
    ]);
    expect(backImports(graph)).toEqual(['fs/b.ts -> panels/c.ts']);
  });
});
