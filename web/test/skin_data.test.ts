// The built-in skins as data: every designed variable is there, every font they name is embedded in
// the built page (or is a system font), and their texts can be read on their backgrounds.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { builtinSkins } from '../src/skins/builtin_skins';
import { alwaysVars, baseSkinVars, type Skin } from '../src/skins/skin';
import { contrast, over, parseColour } from './support/colours';

const NORMAL_TEXT = 4.5;

// Generic families and the system fonts the lists fall back on.
const systemFonts = new Set([
  'system-ui', '-apple-system', 'sans-serif', 'serif', 'monospace', 'ui-monospace', 'Segoe UI', 'Noto Sans', 'Microsoft YaHei',
  'PingFang SC', 'Noto Sans CJK SC', 'Nirmala UI', 'Noto Sans Devanagari', 'Noto Sans Bengali', 'Segoe UI Arabic',
  'Noto Sans Arabic', 'Cascadia Code', 'Menlo', 'Comic Sans MS', 'Verdana', 'Rockwell', 'Courier Prime', 'Courier New',
  'Consolas',
]);

// Dialogs whose extra style text sets a text colour of their own instead of the skin's text colour.
const dialogText: Record<string, { colour: string; rule: string }> = {
  classic: { colour: '#000000', rule: '.dialog, .jobwin { color: #000000; }' },
};

function families(list: string): string[] {
  return list
    .split(',')
    .map((f) => f.trim().replace(/^['"]|['"]$/g, ''))
    .filter((f) => f !== '' && !f.startsWith('var('));
}

function namedFamilies(skin: Skin): string[] {
  const vars = { ...baseSkinVars, ...skin.vars };
  const inCss = [...(skin.css ?? '').matchAll(/font-family:\s*([^;}]+)/g)].map((m) => m[1]);
  return [vars['font-ui'], vars['font-mono'], ...inCss].flatMap(families);
}

function builtSheet(): string {
  const assets = join(__dirname, '..', 'dist', 'assets');
  if (!existsSync(assets)) throw new Error('web/dist is missing: build the page first (npm run build)');
  const sheets = readdirSync(assets).filter((f) => f.endsWith('.css'));
  return sheets.map((f) => readFileSync(join(assets, f), 'utf8')).join('\n');
}

describe('built-in skin data', () => {
  it('designs every always-set variable in every skin', () => {
    const missing = builtinSkins.flatMap((skin) => alwaysVars.filter((v) => !skin.vars[v]).map((v) => `${skin.id}: ${v}`));
    expect(missing).toEqual([]);
  });

  it('names only fonts that the built page embeds or that are system fonts', () => {
    const sheet = builtSheet();
    const faces = [...sheet.matchAll(/@font-face\s*\{([^}]*)\}/g)].map((m) => m[1]);
    const declared = new Set(faces.map((face) => /font-family:\s*([^;]+)/.exec(face)![1].trim().replace(/^['"]|['"]$/g, '')));
    const fileOf = (face: string) => /url\(\.\/([^)]+\.woff2)\)/.exec(face)?.[1];
    const absent = faces.map(fileOf).filter((file) => file && !existsSync(join(__dirname, '..', 'dist', 'assets', file)));
    const unknown = [...new Set(builtinSkins.flatMap(namedFamilies))].filter((f) => !declared.has(f) && !systemFonts.has(f));
    expect([declared.size, absent, unknown]).toEqual([44, [], []]);
  });

  it('keeps every text readable on the backgrounds it is drawn on', () => {
    const problems: string[] = [];
    for (const skin of builtinSkins) {
      const v = (name: string) => parseColour(skin.vars[name]);
      const panel = v('panel');
      const check = (what: string, text: string, ground: string, ratio: number) => {
        if (ratio < NORMAL_TEXT) problems.push(`${skin.id}: ${what} ${text} on ${ground} ${ratio.toFixed(2)}`);
      };
      for (const text of ['fg', 'fg-dim', 'dir', 'marked']) {
        for (const ground of ['bg', 'panel', 'panel-alt']) check(text, skin.vars[text], ground, contrast(v(text), over(v(ground), v('bg'))));
      }
      check('cursor-fg', skin.vars['cursor-fg'], 'cursor', contrast(v('cursor-fg'), over(v('cursor'), panel)));
      check('accent-fg', skin.vars['accent-fg'], 'accent', contrast(v('accent-fg'), v('accent')));
      const dialogFg = dialogText[skin.id]?.colour ?? skin.vars.fg;
      check('text', dialogFg, 'dialog', contrast(parseColour(dialogFg), v('dialog')));
    }
    expect(problems).toEqual([]);
    for (const [id, { rule }] of Object.entries(dialogText)) expect(builtinSkins.find((s) => s.id === id)!.css).toContain(rule);
  });
});
