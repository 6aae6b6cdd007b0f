// Guards the translation data: the key list, every table against it, the text of every kind of the
// core's failures, and the page's own texts, none of which is ever matched to tell one error from another.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { FAILURE_PARAMS, type FailureKind } from '../src/shell/core_failure';
import { FAILURE_TEXTS } from '../src/ui/failure_texts';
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
  'Latin-1': ['*'],
  Folder: ['id'],
  Date: ['fr'],
  Menu: ['fr', 'pt', 'id'],
  drive: ['id'],
  '{verb}: {n} item': ['pt', 'id'],
  '{n} folder': ['id'],
  '{n} byte': ['id'],
  // the sentences of two counts, where a language writes them as English does
  '{files} ({size}), {dirs}': ['hi', 'es', 'fr', 'bn', 'pt', 'ru', 'id'],
  '{files}, {dirs}': ['hi', 'es', 'fr', 'bn', 'pt', 'ru', 'id'],
};

// Texts chosen by the count: the singular is shown for 1, the plural for every other count.
const PLURAL_PAIRS: readonly (readonly [string, string])[] = [
  ['Delete {n} item from {loc}?', 'Delete {n} items from {loc}?'],
  ['Nothing found ({n} folder searched).', 'Nothing found ({n} folders searched).'],
  ['Pack {n} item from {from}\ninto {to}', 'Pack {n} items from {from}\ninto {to}'],
  ['Renamed {done}; {n} problem (see Result list).', 'Renamed {done}; {n} problems (see Result list).'],
  ['Renaming {n} file...', 'Renaming {n} files...'],
  ['Undo: {n} file has its old name again.', 'Undo: {n} files have their old names again.'],
  ['Unpack {n} archive\ninto {to}', 'Unpack {n} archives\ninto {to}'],
  ['{n} byte', '{n} bytes'],
  ['{n} file', '{n} files'],
  ['{n} file renamed. Undo puts the old names back.', '{n} files renamed. Undo puts the old names back.'],
  ['{n} folder', '{n} folders'],
  ["{n} file will be renamed. Press 'Start!' to rename.", "{n} files will be renamed. Press 'Start!' to rename."],
  ['{n} item copied to clipboard.', '{n} items copied to clipboard.'],
  ['{n} item cut.', '{n} items cut.'],
  ['{n} name cannot be used (red): fix the mask.', '{n} names cannot be used (red): fix the mask.'],
  ['{n} result - Enter jumps to it', '{n} results - Enter jumps to it'],
  ['{verb}: {n} item', '{verb}: {n} items'],
  ['{verb}: {n} problem', '{verb}: {n} problems'],
];
const PAIRED = new Set(PLURAL_PAIRS.flat());

// The counts of a key that one text shows for every value (1, 2, 5, 21 alike): all its counts, but the
// {n} of a plural pair.
function unpairedCounts(key: string): string[] {
  const counts = key.match(/\{(?:n|files|dirs|done|total)\}/g) ?? [];
  return counts.filter((count) => !(count === '{n}' && PAIRED.has(key)));
}

// A count reads right for any value when no word follows it that would have to agree with it (the
// count after a colon, or standing alone). Beyond that, what each language's reviewer marks as
// count-neutral right after a count: Chinese and Indonesian nouns take no plural after a number,
// Bengali counts with the classifier টি, Arabic with "من" ("of the ...").
const COUNT_NEUTRAL: Readonly<Record<string, readonly RegExp[]>> = {
  zh: [/^ ?(?:个|项|字节)/],
  id: [/^ \p{L}+/u],
  bn: [/^টি/, /^ বাইট/],
  ar: [/^ من /],
  es: [/^ más\b/],
};

function countReadsRight(text: string, count: string, code: string): boolean {
  const after = text.slice(text.indexOf(count) + count.length);
  return /^\s*(?:$|[^\s\p{L}\p{N}\p{M}])/u.test(after) || (COUNT_NEUTRAL[code] ?? []).some((form) => form.test(after));
}

// The reports fill these with any verb ("Copy", "Deleted", "Moved to recycle bin", ...): the verb stands
// as a heading before a colon or dash, so the sentence never has to agree with it.
const ANY_VERB_KEYS = ['{verb} cancelled.', '{verb}: {n} item', '{verb}: {n} items', '{verb}: {n} problem', '{verb}: {n} problems'];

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

// Every text the page's sources write as a string: a key no source names is never shown.
function pageTexts(): Set<string> {
  const texts = new Set<string>();
  for (const file of sourceFiles(SRC_DIR)) {
    const visit = (node: ts.Node): void => {
      if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) texts.add(node.text);
      ts.forEachChild(node, visit);
    };
    visit(ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest));
  }
  return texts;
}

const tableFiles = readdirSync(join(LANG_DIR, 'tables')).filter((f) => f.endsWith('.json'));

describe('the key list', () => {
  it('holds distinct English texts, each one the page shows', () => {
    expect(new Set(keys).size).toBe(keys.length);
    const used = pageTexts();
    expect(keys.filter((key) => !used.has(key))).toEqual([]);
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

  // In right-to-left text "3 / 10" would read "10 / 3": the pair is one left-to-right piece there.
  it.runIf(filled && languageList.some((l) => l.code === code && l.rtl))('keeps "x / y" figures left to right', () => {
    const turned = tableKeys.filter((k) => /\{\w+\} \/ \{\w+\}/.test(table[k] as string) && !/\u2066\{\w+\} \/ \{\w+\}\u2069/.test(table[k] as string));
    expect(turned).toEqual([]);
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

// What a failure's parameter holds. None is a sentence: the system's or the archiver's own words would reach
// every language in English.
const FAILURE_PARAMETERS: Readonly<Record<string, string>> = {
  name: 'a file, folder or entry name, or a path',
  path: 'a path',
  entry: "an entry's stored name",
  target: 'a path or a web link',
  line: 'a command line as typed',
  drive: 'a drive letter',
  command: "a command's name",
  program: "a program's name or command line",
  tried: "programs' names",
  status: 'an exit status',
  signal: 'a signal number',
  count: 'a count',
  size: 'a size in bytes',
  limit: 'a size in bytes',
  names: 'names, shown joined',
  error: 'a symbolic error name (EHOSTDOWN)',
  reason: 'a failure of its own, shown by its text',
  detail: "coreFault only: the developer's words about a fault of the program",
};

// Where the core's C++ makes failures (src/: the archiver's sentences stay inside dorvex).
const CORE_DIR = join(__dirname, '..', '..', 'src');

function coreSources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return coreSources(path);
    return /\.(cpp|h)$/.test(path) ? [path] : [];
  });
}

// The core defines its kinds of failure and their parameters (src/common/failure_kinds.json); the page
// shows each kind by one text of the key list, and the core sends no sentence of its own.
describe('the failures of the core', () => {
  const kinds = Object.keys(FAILURE_PARAMS) as FailureKind[];

  it('every kind has its text, with exactly the parameters of the kind as placeholders', () => {
    expect(Object.keys(FAILURE_TEXTS).sort()).toEqual([...kinds].sort());
    for (const kind of kinds) {
      const text = FAILURE_TEXTS[kind];
      expect(keys, kind).toContain(text);
      expect(placeholders(text), kind).toEqual(FAILURE_PARAMS[kind].map((param) => `{${param}}`).sort());
    }
  });

  it('no kind carries a sentence: each parameter holds a name, a number, a symbolic error or a failure', () => {
    const sentences = kinds.flatMap((kind) =>
      FAILURE_PARAMS[kind].filter((param) => !Object.hasOwn(FAILURE_PARAMETERS, param) || (param === 'detail' && kind !== 'coreFault')).map((param) => `${kind}.${param}`),
    );
    expect(sentences).toEqual([]);
  });

  // A failure made from a string (Failure::fault, or an error constructed with a text) is a fault of the
  // program, which only the layers that take calls may find; a `text` member is how the system's and the
  // archiver's English used to reach the page.
  it('the core puts no sentence into a failure', () => {
    const takesCalls = /src\/(?:lib\/(?:dispatch|command_args|write_request|streamed_reply)\.cpp|shell\/|common\/failure\.(?:cpp|h)|fsops\/io_failure\.cpp)/;
    const found: string[] = [];
    for (const file of coreSources(CORE_DIR)) {
      readFileSync(file, 'utf8').split('\n').forEach((line, at) => {
        const sentence = /\{\s*"text"\s*,|\["text"\]/.test(line);
        const fault = /Failure::fault\(|(?:Command|Failure|Drive)Error\((?:"|std::string\()/.test(line) && !takesCalls.test(file);
        if (sentence || fault) found.push(`${file}:${at + 1}: ${line.trim()}`);
      });
    }
    expect(found).toEqual([]);
  });

  it.each(tableFiles.map((f) => f.replace(/\.json$/, '')))('%s translates the text of every kind', (code) => {
    const table: Record<string, string> = JSON.parse(readFileSync(join(LANG_DIR, 'tables', `${code}.json`), 'utf8'));
    const untranslated = kinds.filter((kind) => {
      const text = FAILURE_TEXTS[kind];
      return !table[text] || (table[text] === text && !mayStayEnglish(text, code));
    });
    expect(untranslated).toEqual([]);
  });
});

// Texts a native reviewer corrected: the word the language uses in this place.
const REVIEWED: readonly (readonly [string, string, string])[] = [
  ['fr', 'Date', 'Date'],
  ['fr', 'Menu', 'Menu'],
  ['pt', 'Menu', 'Menu'],
  ['bn', 'Parent folder', 'উপরের ফোল্ডার'],
  ['bn', 'Cannot remove source "{name}": {err}', 'উৎস "{name}" মোছা যায়নি: {err}'],
  ['id', 'Go', 'Pergi'],
  ['id', 'drive', 'drive'],
  ['id', 'Rename mask: file name', 'Templat ganti nama: nama berkas'],
  ['hi', 'From: {loc}', 'स्रोत: {loc}'],
  ['hi', 'To: {loc}', 'गंतव्य: {loc}'],
  ['hi', 'Rename "{name}" to:', '"{name}" का नया नाम:'],
  ['ru', 'Scanning...', 'Сканирование…'],
  ['ru', '{done} / {total} items', 'Элементов: {done} / {total}'],
];

describe('reviewed texts', () => {
  it.each(REVIEWED)('%s: %s', (code, key, text) => {
    expect(translationTables[code][key]).toBe(text);
  });
});

describe('counted texts', () => {
  it('names real keys in its pairs, and every counted key is either paired or checked', () => {
    expect(PLURAL_PAIRS.flat().filter((k) => !keys.includes(k))).toEqual([]);
    expect(keys.filter((k) => unpairedCounts(k).length > 0)).toContain('{n} paths copied.');
  });

  it.each(tableFiles.map((f) => f.replace(/\.json$/, '')))('%s: a count without a plural pair reads right for 1, 2, 5 and 21', (code) => {
    const table: Record<string, string> = JSON.parse(readFileSync(join(LANG_DIR, 'tables', `${code}.json`), 'utf8'));
    const wrong = keys.flatMap((key) =>
      unpairedCounts(key)
        .filter((count) => !countReadsRight(table[key], count, code))
        .map((count) => `${count} in ${table[key]}`),
    );
    expect(wrong).toEqual([]);
    const verbAgrees = ANY_VERB_KEYS.filter((key) => !/^\{verb\}\s*[:：—]/.test(table[key]));
    expect(verbAgrees).toEqual([]);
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

  // A thrown error reaches the user through errorText, which translates only the texts of the key list: an
  // error made from an English literal (or one pieced together from literals), directly or by the constructor
  // of an error class, would show in English.
  it('throws no English text that the key list does not hold', () => {
    const english: string[] = [];
    for (const file of sourceFiles(SRC_DIR)) {
      const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
      const report = (node: ts.Node) => english.push(`${file}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1}: ${node.getText()}`);
      // Words written into the text itself; what its placeholders bring was translated where it was made.
      const hasWords = (text: ts.Expression): boolean => {
        if (ts.isStringLiteral(text) || ts.isNoSubstitutionTemplateLiteral(text)) return !keys.includes(text.text);
        if (ts.isTemplateExpression(text)) return [text.head.text, ...text.templateSpans.map((span) => span.literal.text)].some((part) => /\p{L}/u.test(part));
        if (ts.isBinaryExpression(text) && text.operatorToken.kind === ts.SyntaxKind.PlusToken) return hasWords(text.left) || hasWords(text.right);
        return ts.isParenthesizedExpression(text) && hasWords(text.expression);
      };
      const check = (text: ts.Expression | undefined) => {
        if (text !== undefined && hasWords(text)) report(text);
      };
      // A failure of the page's own is a kind of the key list's texts: never `coreFault`, and no parameter the
      // page writes out in words.
      const checkFailure = (args: readonly ts.Expression[]) => {
        const [kind, params] = args;
        if (kind !== undefined && ts.isStringLiteral(kind) && kind.text === 'coreFault') report(kind);
        if (params === undefined || !ts.isObjectLiteralExpression(params)) return;
        for (const param of params.properties) if (ts.isPropertyAssignment(param)) check(param.initializer);
      };
      // What the class of a `super(...)` call extends.
      const superOf = (node: ts.Node): string => {
        const owner = ts.findAncestor(node, ts.isClassLike);
        const extended = owner?.heritageClauses?.find((clause) => clause.token === ts.SyntaxKind.ExtendsKeyword);
        return extended?.types[0]?.expression.getText() ?? '';
      };
      const visit = (node: ts.Node): void => {
        if (ts.isNewExpression(node) && /Error$/.test(node.expression.getText())) check(node.arguments?.[0]);
        if (ts.isThrowStatement(node)) check(node.expression);
        if (ts.isCallExpression(node) && /(?:^|\.)reject$/.test(node.expression.getText())) check(node.arguments[0]);
        if (ts.isCallExpression(node) && /(?:^|\.)coreFailure$/.test(node.expression.getText())) checkFailure(node.arguments);
        if (ts.isNewExpression(node) && node.expression.getText() === 'CoreFailure') checkFailure(node.arguments ?? []);
        if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.SuperKeyword) {
          const extended = superOf(node);
          if (extended === 'CoreFailure') checkFailure(node.arguments);
          else if (/Error$/.test(extended)) check(node.arguments[0]);
        }
        ts.forEachChild(node, visit);
      };
      visit(source);
    }
    expect(english).toEqual([]);
  });

  // An error is told from another by its type or its kind, never by its words: a renamed text would silently
  // change what the page does, and a translated one could not be matched at all.
  it('never tells errors or cancels apart by their English text', () => {
    const texts = Object.values(FAILURE_TEXTS);
    const quoted = texts.map((text) => `['"\`]${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}['"\`]`).join('|');
    const matching = [
      /\.message\s*[!=]==?|[!=]==?\s*[\w.]+\.message\b/,
      /\.message\.(?:startsWith|endsWith|includes|indexOf|match|search|localeCompare)\(/,
      /\.test\([^)]*\.message\b/,
      /\.name\s*[!=]==?\s*['"`]CancelError/,
      /Cancelled\.|DVX_PASSWORD|os error/,
      new RegExp(`[!=]==?\\s*(?:${quoted})|(?:${quoted})\\s*[!=]==?`),
    ];
    const found: string[] = [];
    for (const file of sourceFiles(SRC_DIR)) {
      readFileSync(file, 'utf8').split('\n').forEach((line, at) => {
        if (matching.some((form) => form.test(line))) found.push(`${file}:${at + 1}: ${line.trim()}`);
      });
    }
    expect(found).toEqual([]);
  });
});
