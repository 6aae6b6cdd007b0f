// The small Markdown of the user guide, rendered to markup: headings with ids, rules, code blocks,
// figures, notes, flat lists and pipe tables; everything else is a paragraph. Texts are escaped before
// any mark is read (markdown_inline.ts), so the result holds only the elements made here.

import { HeadingIds } from './heading_ids';
import { escapeHtml, plainText, renderInline } from './markdown_inline';
import { isTableLine, renderTable } from './markdown_tables';

export interface MarkdownHeading {
  level: number;
  id: string;
  text: string;
}

export interface RenderedMarkdown {
  html: string;
  headings: MarkdownHeading[];
}

export interface MarkdownOptions {
  // the address of a picture named in the text; without it the name is the address
  img?: (name: string) => string;
}

const BLANK = /^\s*$/;
const HEADING = /^(#{1,4})[ \t]+(.*?)(?:[ \t]+\{#([\w-]+)\})?[ \t]*$/;
const RULE = /^---[ \t]*$/;
const FENCE = '```';
const FIGURE = /^!\[([^\]]*)\]\(([^\s)]+)\)[ \t]*$/;
const NOTE = /^> ?/;
const BULLET = /^[-*][ \t]/;
const NUMBERED = /^\d+\.[ \t]/;
const CONTINUATION = /^\s{2,}\S/;
// Lines that end a paragraph because they begin a block of their own.
const BLOCK_START = /^(?:#{1,4}[ \t]|```|>|[-*][ \t]|\d+\.[ \t]|\||---[ \t]*$|!\[)/;

class Lines {
  private at = 0;
  constructor(private readonly lines: readonly string[]) {}

  get done(): boolean {
    return this.at >= this.lines.length;
  }

  peek(): string {
    return this.lines[this.at];
  }

  next(): string {
    return this.lines[this.at++];
  }

  // The following lines as long as they pass the test.
  takeWhile(test: (line: string) => boolean): string[] {
    const taken: string[] = [];
    while (!this.done && test(this.peek())) taken.push(this.next());
    return taken;
  }
}

function codeBlock(lines: Lines): string {
  lines.next();
  const content = lines.takeWhile((line) => !line.startsWith(FENCE));
  if (!lines.done) lines.next();
  return `<pre><code>${escapeHtml(content.join('\n'))}</code></pre>`;
}

function figure(caption: string, name: string, options: MarkdownOptions): string {
  const src = options.img ? options.img(name) : name;
  const img = `<img src="${escapeHtml(src)}" alt="${escapeHtml(plainText(caption))}" loading="lazy">`;
  const figcaption = caption.trim() === '' ? '' : `<figcaption>${renderInline(caption)}</figcaption>`;
  return `<figure>${img}${figcaption}</figure>`;
}

function note(lines: Lines): string {
  const texts = lines.takeWhile((line) => line.startsWith('>')).map((line) => line.replace(NOTE, '').trim());
  return `<div class="note">${texts.filter((text) => text !== '').map((text) => `<p>${renderInline(text)}</p>`).join('')}</div>`;
}

// Items of one kind; an indented line continues the item before it, anything else ends the list.
function list(lines: Lines, marker: RegExp, tag: 'ul' | 'ol'): string {
  const items: string[] = [];
  while (!lines.done) {
    const line = lines.peek();
    if (marker.test(line)) items.push(line.replace(marker, '').trim());
    else if (CONTINUATION.test(line)) items[items.length - 1] += ' ' + line.trim();
    else break;
    lines.next();
  }
  return `<${tag}>${items.map((item) => `<li>${renderInline(item)}</li>`).join('')}</${tag}>`;
}

function paragraph(lines: Lines): string {
  const first = lines.next().trim();
  const rest = lines.takeWhile((line) => !BLANK.test(line) && !BLOCK_START.test(line)).map((line) => line.trim());
  return `<p>${renderInline([first, ...rest].join(' '))}</p>`;
}

export function renderMarkdown(text: string, options: MarkdownOptions = {}): RenderedMarkdown {
  const lines = new Lines(text.replace(/\r\n?/g, '\n').split('\n'));
  const ids = new HeadingIds();
  const headings: MarkdownHeading[] = [];
  const blocks: string[] = [];
  while (!lines.done) {
    const line = lines.peek();
    const heading = HEADING.exec(line);
    const picture = FIGURE.exec(line);
    if (BLANK.test(line)) {
      lines.next();
    } else if (heading) {
      lines.next();
      const [, marks, words, explicit] = heading;
      const plain = plainText(words);
      const id = ids.claim(explicit, plain);
      headings.push({ level: marks.length, id, text: plain });
      blocks.push(`<h${marks.length} id="${escapeHtml(id)}">${renderInline(words)}</h${marks.length}>`);
    } else if (RULE.test(line)) {
      lines.next();
      blocks.push('<hr>');
    } else if (line.startsWith(FENCE)) {
      blocks.push(codeBlock(lines));
    } else if (picture) {
      lines.next();
      blocks.push(figure(picture[1], picture[2], options));
    } else if (line.startsWith('>')) {
      blocks.push(note(lines));
    } else if (BULLET.test(line)) {
      blocks.push(list(lines, BULLET, 'ul'));
    } else if (NUMBERED.test(line)) {
      blocks.push(list(lines, NUMBERED, 'ol'));
    } else if (isTableLine(line)) {
      blocks.push(renderTable(lines.takeWhile(isTableLine)));
    } else {
      blocks.push(paragraph(lines));
    }
  }
  return { html: blocks.join('\n'), headings };
}
