// The user-guide window: the guide of a language (English when it has none) rendered beside a list of
// its chapters that follows the reading position. Chapter links scroll the text; web and mail links
// leave the page through the opener the caller gives.

import { showDialog } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { currentLanguage, findLanguage } from '../ui/languages';
import { translateText } from '../ui/translate';
import { guideImageUrl, guideText } from './guide_texts';
import { renderMarkdown, type MarkdownHeading } from './markdown';
import { isOutsideTarget } from './markdown_inline';

// A chapter scrolled to stands this far below the text's top edge.
const CHAPTER_MARGIN = 8;
// The chapter being read is the last one begun above this line of the visible text.
const READING_LINE = 40;

// How far below the top of the scrolled content an element begins.
function offsetIn(content: HTMLElement, el: Element): number {
  return el.getBoundingClientRect().top - content.getBoundingClientRect().top + content.scrollTop;
}

function elementWithId(content: HTMLElement, id: string): HTMLElement | undefined {
  return Array.from(content.querySelectorAll<HTMLElement>('[id]')).find((el) => el.id === id);
}

function contentsColumn(chapters: readonly MarkdownHeading[], dir: string): { toc: HTMLElement; links: HTMLAnchorElement[] } {
  const title = translateText('Contents');
  const links = chapters.map((chapter) => createEl('a', { text: chapter.text, attrs: { href: `#${chapter.id}`, tabindex: '-1' } }));
  const toc = createEl('nav', { cls: 'guide-toc', attrs: { 'aria-label': title, dir } }, createEl('div', { cls: 'guide-toc-title', text: title }), links);
  return { toc, links };
}

// Marks the contents link of the chapter being read.
function followReading(content: HTMLElement, chapters: readonly MarkdownHeading[], links: readonly HTMLAnchorElement[]): void {
  const mark = (current: number) => links.forEach((link, i) => link.classList.toggle('on', i === current));
  content.addEventListener(
    'scroll',
    () => {
      const reading = content.scrollTop + READING_LINE;
      let current = 0;
      chapters.forEach((chapter, i) => {
        const heading = elementWithId(content, chapter.id);
        if (heading && offsetIn(content, heading) <= reading) current = i;
      });
      mark(current);
    },
    { passive: true },
  );
  mark(0);
}

export function openGuide(open: (url: string) => void, code: string = currentLanguage()): Promise<unknown> {
  const text = guideText(code);
  const rendered = renderMarkdown(text.markdown, { img: (name) => guideImageUrl(text.code, name) });
  const dir = findLanguage(text.code).rtl ? 'rtl' : 'ltr';
  // The markup comes from the guide text built into the page, escaped by renderMarkdown.
  const content = createEl('article', { cls: 'guide-content', html: rendered.html, attrs: { tabindex: '0', lang: text.code, dir } });
  const chapters = rendered.headings.filter((heading) => heading.level === 2);
  const { toc, links } = contentsColumn(chapters, dir);
  const guideEl = createEl('div', { cls: 'guide', attrs: { dir } }, toc, content);

  guideEl.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link) return;
    event.preventDefault();
    const target = link.getAttribute('href') ?? '';
    if (target.startsWith('#')) {
      const chapter = elementWithId(content, target.slice(1));
      if (chapter) content.scrollTo({ top: offsetIn(content, chapter) - CHAPTER_MARGIN, behavior: 'smooth' });
    } else if (isOutsideTarget(target)) {
      open(target);
    }
  });
  followReading(content, chapters, links);

  return showDialog(translateText('User guide'), guideEl, {
    cls: 'guide-dlg',
    closeX: true,
    buttons: [{ label: translateText('Close'), value: true, primary: true }],
    focus: () => content,
    // Enter reads on; it must not close the window through its button.
    keys: (event) => event.key === 'Enter' && document.activeElement === content,
  });
}
