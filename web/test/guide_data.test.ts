// Guards the guide texts and their pictures: every language has its text, with one title and
// English's chapters with the same ids in the same order; it names the same pictures as English, and
// each exists for its language; every picture file is named by the guide of its language; the page
// shows each language its own text. Every heading, not only the chapters, has the same id everywhere,
// so a link to any of them works in every language.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { guideText } from '../src/help/guide_texts';
import { renderMarkdown } from '../src/help/markdown';
import { languageList } from '../src/ui/languages';

const GUIDE_DIR = join(__dirname, '..', 'src', 'help', 'guide');
const IMG_DIR = join(__dirname, '..', 'public', 'guide', 'img');

const CHAPTER_IDS = [
  'whats-new', 'screen', 'drives', 'select', 'copy', 'view', 'archives', 'search', 'command-line', 'menus', 'skins',
  'languages', 'keys', 'help', 'notes',
];

const PICTURES = [
  'background', 'bright', 'conflict', 'drives', 'guide', 'help', 'language', 'main', 'menu', 'pack', 'rename', 'skins',
  'rvblack', 'viewer',
].map((name) => `${name}.webp`);

const codes = readdirSync(GUIDE_DIR).filter((f) => f.endsWith('.md')).map((f) => f.slice(0, -3));

function rendered(code: string) {
  const pictures: string[] = [];
  const result = renderMarkdown(readFileSync(join(GUIDE_DIR, `${code}.md`), 'utf8'), {
    img: (name) => (pictures.push(name), name),
  });
  return { ...result, pictures };
}

const chapterIds = (code: string) => rendered(code).headings.filter((h) => h.level === 2).map((h) => h.id);
const headingIds = (code: string) => rendered(code).headings.map((h) => `${h.level} ${h.id}`);

describe('the guide texts', () => {
  it('are there for every language of the page, and only for those', () => {
    expect([...codes].sort()).toEqual(languageList.map((l) => l.code).sort());
  });

  it('English has every chapter with its id, in order, and names each of the pictures', () => {
    expect(chapterIds('en')).toEqual(CHAPTER_IDS);
    expect([...rendered('en').pictures].sort()).toEqual([...PICTURES].sort());
  });

  it.each(codes)('%s: one title, then the headings of English with the same levels and ids in the same order', (code) => {
    const { headings } = rendered(code);
    expect(headings.filter((h) => h.level === 1).length, 'titles').toBe(1);
    expect(headings[0].level).toBe(1);
    expect(headingIds(code)).toEqual(headingIds('en'));
  });

  it.each(codes)('%s: names the pictures English names, and each exists for its language', (code) => {
    const { pictures } = rendered(code);
    expect([...new Set(pictures)].sort()).toEqual([...new Set(rendered('en').pictures)].sort());
    expect(pictures.filter((name) => !existsSync(join(IMG_DIR, code, name)))).toEqual([]);
  });

  it('every picture file is named by the guide of its language', () => {
    const folders = existsSync(IMG_DIR) ? readdirSync(IMG_DIR) : [];
    const unnamed = folders.flatMap((code) => {
      const named = codes.includes(code) ? rendered(code).pictures : [];
      return readdirSync(join(IMG_DIR, code))
        .filter((file) => !named.includes(file))
        .map((file) => `${code}/${file}`);
    });
    expect(unnamed).toEqual([]);
  });

  // The core tries $TERMINAL, then x-terminal-emulator, then the desktops' own terminals, then xterm.
  it.each(codes)('%s: says which terminal Ctrl+Shift+T opens, in the order they are tried', (code) => {
    const text = readFileSync(join(GUIDE_DIR, `${code}.md`), 'utf8');
    const sentence = text.split('\n').find((line) => /Ctrl\+Shift\+T[^|]*xterm/.test(line)) ?? '';
    const order = ['`$TERMINAL`', '`x-terminal-emulator`', 'GNOME Terminal', 'Konsole', 'Xfce', '`xterm`'].map((name) => sentence.indexOf(name));
    expect(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), sentence).toBe(true);
  });

  it('are those the page shows, English for a language without one', () => {
    for (const { code } of languageList) {
      const shown = guideText(code);
      const own = codes.includes(code);
      expect(shown.code, code).toBe(own ? code : 'en');
      expect(shown.markdown).toBe(readFileSync(join(GUIDE_DIR, `${shown.code}.md`), 'utf8'));
    }
  });
});
