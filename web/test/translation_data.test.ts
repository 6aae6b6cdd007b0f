// Guards the translation data: the key list, every table against it, and the page's own texts.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { languageList } from '../src/ui/languages';
import { aboutLines } from '../src/ui/lang/about_lines';
import { translationTables } from '../src/ui/lang/tables';

const LANG_DIR = join(__dirname, '..', 'src', 'ui', 'lang');
const SRC_DIR = join(__dirname, '..', 'src');
const keys: string[] = JSON.parse(readFileSync(join(LANG_DIR, 'keys.json'), 'utf8'));
const aboutTexts: string[] = Object.values(aboutLines);
const tableKeys = [...keys, ...aboutTexts];

// The only texts a table may leave as they are in English: names, and words the language writes
// exactly as English does and has no other for.
const SAME_AS_ENGLISH: Readonly<Record<string, readonly string[]>> = {
  Quorvastile: ['*'],
  'CD / DVD': ['*'],
  Folder: ['id'],
  '{n} bytes': ['es', 'pt'],
  '{done} / {total} bytes': ['es', 'pt'],
  '{verb}: {n} item': ['pt', 'id'],
};

function mayStayEnglish(key: string, code: string): boolean {
  const languages = SAME_AS_ENGLISH[key] ?? [];
  return languages.includes('*') || languages.includes(code);
}

function placeholders(text: string): string[] {
  return (text.match(/\{\w+\}/g) ?? []).sort();
}

// Key names are shown as they are written on the keyboard, whatever the language.
function keyNames(text: string): string[] {
  return (text.match(/\b(?:(?:Ctrl|Alt|Shift)\+)*(?:F\d{1,2}|Esc|Enter|Del|Up\/Down)\b|\b(?:(?:Ctrl|Alt|Shift)\+)+\w+|\bTab(?= )/g) ?? []).sort();
}

function lineBreaks(text: string): number {
  return text.split('\n').length - 1;
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return path.endsWith('.ts') ? [path] : [];
  });
}

const tableFiles = readdirSync(join(LANG_DIR, 'tables')).filter((f) => f.endsWith('.json'));

describe('the key list', () => {
  it('holds 497 distinct English texts, including the core error texts the page shows', () => {
    expect(keys).toHaveLength(497);
    expect(new Set(keys).size).toBe(keys.length);
    for (const coreText of ['Not found', 'Access denied', 'Already exists', 'The folder is not empty', 'The drive is read-only',
      'The disk is full', 'The file is in use by another program', 'Is a folder', 'Invalid path',
      'A folder with this name exists', 'Refusing to delete a drive root']) {
      expect(keys).toContain(coreText);
    }
    expect(keys).toContain('Pack {n} items from {from}\ninto {to}');
    expect(keys).toContain('Skin JSON needs a "vars" object.');
    expect(keys).toContain('Custom skin');
  });

  it('leaves the three lines of the about box out: they are told by role, one line each', () => {
    expect(Object.keys(aboutLines)).toEqual(['description', 'builtWith', 'distributor']);
    for (const text of aboutTexts) {
      expect(text.trim()).not.toBe('');
      expect(text).not.toContain('\n');
      expect(keys).not.toContain(text);
    }
  });

  it('has a table for each of the nine other languages, and the page loads exactly those', () => {
    const others = languageList.map((l) => l.code).filter((c) => c !== 'en').sort();
    expect(tableFiles.map((f) => f.replace(/\.json$/, '')).sort()).toEqual(others);
    expect(Object.keys(translationTables).sort()).toEqual(others);
  });
});

// A table is either not yet translated (empty, so the page shows English) or complete: a half-filled
// table would mix languages on one screen.
describe.each(tableFiles)('translation table %s', (file) => {
  const code = file.replace(/\.json$/, '');
  const table: Record<string, unknown> = JSON.parse(readFileSync(join(LANG_DIR, 'tables', file), 'utf8'));
  const filled = Object.keys(table).length > 0;

  it(filled ? 'holds exactly the key list and the about lines, each keeping its placeholders and line breaks' : 'is not translated yet and holds no key at all', () => {
    if (!filled) {
      expect(table).toEqual({});
      return;
    }
    const missing = tableKeys.filter((k) => !Object.hasOwn(table, k));
    const extra = Object.keys(table).filter((k) => !tableKeys.includes(k));
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
    for (const key of tableKeys) {
      const text = table[key];
      expect(typeof text === 'string' && text.trim() !== '', key).toBe(true);
      expect(placeholders(text as string), key).toEqual(placeholders(key));
      expect(lineBreaks(text as string), key).toBe(lineBreaks(key));
    }
  });

  it.runIf(filled)('translates every text but names, and keeps the key names', () => {
    const untranslated = tableKeys.filter((k) => table[k] === k && !mayStayEnglish(k, code));
    expect(untranslated).toEqual([]);
    const lostKeyNames = keys.filter((k) => {
      const kept = keyNames(table[k] as string);
      return keyNames(k).some((name) => !kept.includes(name));
    });
    expect(lostKeyNames).toEqual([]);
  });
});

describe('texts of the page', () => {
  it('translates only texts of the key list', () => {
    const literal = String.raw`('(?:\\.|[^'\\])*'|"(?:\\.|[^"\\])*")`;
    const call = new RegExp(String.raw`\b(?:translateText|pluralText)\(\s*${literal}(?:\s*,\s*${literal})?`, 'g');
    const unknown: string[] = [];
    let found = 0;
    for (const file of sourceFiles(SRC_DIR)) {
      for (const match of readFileSync(file, 'utf8').matchAll(call)) {
        for (const quoted of [match[1], match[2]]) {
          if (quoted === undefined) continue;
          const text = Function(`return ${quoted}`)() as string;
          found++;
          if (!keys.includes(text)) unknown.push(`${file}: ${text}`);
        }
      }
    }
    expect(found).toBeGreaterThan(10);
    expect(unknown).toEqual([]);
  });
});
