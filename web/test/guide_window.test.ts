// The guide window on fixed texts: its contents column, the chapter being read, links, direction and
// the keys of its dialog.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openGuide } from '../src/help/guide_window';

vi.mock('../src/help/guide_texts', () => ({
  guideText: (code: string) =>
    code === 'ar'
      ? { code: 'ar', markdown: '# دليل\n## أولا {#first}\nنص' }
      : {
          code: 'en',
          markdown: [
            '# Guide',
            '## One {#one}',
            '![Main](main.webp)',
            'See [two](#two), [the site](https://x.example/) and [a mail](mailto:a@x.example); [notes](notes.html) is a path.',
            '### Not listed',
            '## Two *marked* {#two}',
            'text',
            '## Three {#three}',
          ].join('\n'),
        },
  guideImageUrl: (code: string, name: string) => `./guide/img/${code}/${name}`,
}));

afterEach(() => {
  document.body.replaceChildren();
});

function open(code = 'en') {
  const opened: string[] = [];
  const closed = openGuide((url) => opened.push(url), code);
  const dialog = document.querySelector<HTMLElement>('.dialog.guide-dlg')!;
  const content = dialog.querySelector<HTMLElement>('article.guide-content')!;
  const links = [...dialog.querySelectorAll<HTMLAnchorElement>('.guide-toc a')];
  return { opened, closed, dialog, content, links };
}

// Puts each heading this far below the content's top, as layout would.
function placeHeadings(content: HTMLElement, tops: Record<string, number>): void {
  for (const [id, top] of Object.entries(tops)) {
    content.querySelector<HTMLElement>(`#${id}`)!.getBoundingClientRect = () => ({ top: top - content.scrollTop }) as DOMRect;
  }
  content.getBoundingClientRect = () => ({ top: 0 }) as DOMRect;
}

const onLink = (links: HTMLAnchorElement[]) => links.filter((l) => l.classList.contains('on')).map((l) => l.textContent);

describe('the guide window', () => {
  it('lists the second-level chapters out of the tab order, the first one marked, and takes the focus on the text', () => {
    const { dialog, content, links } = open();
    expect(dialog.querySelector('.dlg-title-text')?.textContent).toBe('User guide');
    expect(dialog.querySelector('.guide-toc-title')?.textContent).toBe('Contents');
    expect(dialog.querySelector('.guide-toc')?.getAttribute('aria-label')).toBe('Contents');
    expect(links.map((l) => [l.textContent, l.getAttribute('href'), l.tabIndex])).toEqual([
      ['One', '#one', -1],
      ['Two marked', '#two', -1],
      ['Three', '#three', -1],
    ]);
    expect(onLink(links)).toEqual(['One']);
    expect(document.activeElement).toBe(content);
    expect([content.lang, content.dir, content.tabIndex]).toEqual(['en', 'ltr', 0]);
    expect(content.querySelector('img')?.getAttribute('src')).toBe('./guide/img/en/main.webp');
  });

  it('marks the last chapter begun above the reading line as the text scrolls', () => {
    const { content, links } = open();
    placeHeadings(content, { one: 0, two: 500, three: 900 });
    const scrollTo = (top: number) => {
      content.scrollTop = top;
      content.dispatchEvent(new Event('scroll'));
    };
    scrollTo(459);
    expect(onLink(links)).toEqual(['One']);
    scrollTo(460);
    expect(onLink(links)).toEqual(['Two marked']);
    scrollTo(2000);
    expect(onLink(links)).toEqual(['Three']);
    scrollTo(0);
    expect(onLink(links)).toEqual(['One']);
  });

  it('scrolls a chapter link to 8 pixels below the top, hands web and mail links to the opener and keeps paths', () => {
    const { content, links, opened } = open();
    placeHeadings(content, { one: 0, two: 500, three: 900 });
    const scrolls: ScrollToOptions[] = [];
    content.scrollTo = ((options: ScrollToOptions) => scrolls.push(options)) as typeof content.scrollTo;
    content.scrollTop = 100;
    links[2].click();
    content.querySelector<HTMLAnchorElement>('a[href="#two"]')!.click();
    const outside = [...content.querySelectorAll<HTMLAnchorElement>('a[target], a[href="notes.html"]')];
    const events = outside.map((a) => {
      const event = new MouseEvent('click', { bubbles: true, cancelable: true });
      a.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(scrolls).toEqual([
      { top: 892, behavior: 'smooth' },
      { top: 492, behavior: 'smooth' },
    ]);
    expect(opened).toEqual(['https://x.example/', 'mailto:a@x.example']);
    expect(events).toEqual([true, true, true]);
  });

  it('swallows Enter on the text and closes with Esc', async () => {
    const { content, closed } = open();
    content.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(document.querySelector('.guide-dlg')).not.toBeNull();
    content.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(await closed).toBeNull();
    expect(document.querySelector('.guide-dlg')).toBeNull();
  });

  it('runs right to left in a right-to-left language, the contents too', () => {
    const { dialog, content, links } = open('ar');
    expect([content.lang, content.dir, dialog.querySelector('.guide')?.getAttribute('dir'), dialog.querySelector('.guide-toc')?.getAttribute('dir')]).toEqual([
      'ar',
      'rtl',
      'rtl',
      'rtl',
    ]);
    expect(links.map((l) => l.getAttribute('href'))).toEqual(['#first']);
  });
});
