// Guards the guide texts: each present text has the title and every chapter id in order, each picture
// it names exists for its language, and a language without a text falls back to English.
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

const codes = readdirSync(GUIDE_DIR).filter((f) => f.endsWith('.md')).map((f) => f.slice(0, -3));

function rendered(code: string) {
  const pictures: string[] = [];
  const result = renderMarkdown(readFileSync(join(GUIDE_DIR, `${code}.md`), 'utf8'), {
    img: (name) => (pictures.push(name), name),
  });
  return { ...result, pictures };
}

describe('the guide texts', () => {
  it('are there in English, and only for languages of the page', () => {
    expect(codes).toContain('en');
    expect(codes.filter((code) => !languageList.some((l) => l.code === code))).toEqual([]);
  });

  it.each(codes)('%s: one title, then every chapter with its id, in order', (code) => {
    const { headings } = rendered(code);
    expect(headings.filter((h) => h.level === 1).length, 'titles').toBe(1);
    expect(headings[0].level).toBe(1);
    expect(headings.filter((h) => h.level === 2).map((h) => h.id)).toEqual(CHAPTER_IDS);
  });

  it.each(codes)('%s: every picture it names exists for its language', (code) => {
    const missing = rendered(code).pictures.filter((name) => !existsSync(join(IMG_DIR, code, name)));
    expect(missing).toEqual([]);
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
