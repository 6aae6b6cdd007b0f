// The guide's Markdown: heading ids, the blocks, inline marks, and what never becomes markup.
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from '../src/help/markdown';

const html = (text: string) => renderMarkdown(text).html;

describe('heading ids', () => {
  it.each([
    ['accents stripped, repeats numbered', '## Über uns\n## Über uns', ['uber-uns', 'uber-uns-2']],
    ['a heading in Arabic letters', '## من نحن\n## حول', ['section', 'section-2']],
    ['explicit ids, and a slug that meets one', '## What is new {#whats-new}\n# Whats new\n### x {#whats-new}', ['whats-new', 'whats-new-2', 'whats-new-3']],
    ['marks and link targets left out', '## The `cd` **command** [line](#command-line)', ['the-cd-command-line']],
    ['compatibility forms and runs of other characters', '## Ｆｕｌｌ　width — Café  #1!', ['full-width-cafe-1']],
  ])('%s', (_name, text, ids) => {
    expect(renderMarkdown(text).headings.map((h) => h.id)).toEqual(ids);
  });

  it('gives level, id and plain text, and writes the id on the element', () => {
    const rendered = renderMarkdown('# Guide\n#### Four *deep* {#deep}  ');
    expect(rendered.headings).toEqual([
      { level: 1, id: 'guide', text: 'Guide' },
      { level: 4, id: 'deep', text: 'Four deep' },
    ]);
    expect(rendered.html).toBe('<h1 id="guide">Guide</h1>\n<h4 id="deep">Four <em>deep</em></h4>');
  });
});

describe('blocks', () => {
  it.each([
    ['five # make a paragraph', '##### five', '<p>##### five</p>'],
    ['a # without a blank is text', '#tag', '<p>#tag</p>'],
    ['paragraph lines join; a blank line ends it', 'one\n  two  \n\nthree', '<p>one two</p>\n<p>three</p>'],
    ['a paragraph followed by a list', 'Keys:\n- F5 copies\n- F6 moves', '<p>Keys:</p>\n<ul><li>F5 copies</li><li>F6 moves</li></ul>'],
    ['an indented line continues the item, marker included', '- first\n  - more\n* second', '<ul><li>first - more</li><li>second</li></ul>'],
    ['an ordered list counts from 1 and ends at another kind', '3. a\n4. b\n- c', '<ol><li>a</li><li>b</li></ol>\n<ul><li>c</li></ul>'],
    ['a list ends at a plain line', '- a\ntext', '<ul><li>a</li></ul>\n<p>text</p>'],
    ['a rule', '---  ', '<hr>'],
    ['a fence keeps its lines escaped, unclosed to the end', '```sh\n**a** <b>\n\n`c`', '<pre><code>**a** &lt;b&gt;\n\n`c`</code></pre>'],
    ['a fence ends at the next fence', '```\nx\n```\nafter', '<pre><code>x</code></pre>\n<p>after</p>'],
    ['a note keeps one paragraph per line', '> **Note:** one\n>\n>two\nnext', '<div class="note"><p><strong>Note:</strong> one</p><p>two</p></div>\n<p>next</p>'],
    ['a figure with a caption', '![The *main* window](main.webp)', '<figure><img src="main.webp" alt="The main window" loading="lazy"><figcaption>The <em>main</em> window</figcaption></figure>'],
    ['a figure without a caption', '![](a.webp) ', '<figure><img src="a.webp" alt="" loading="lazy"></figure>'],
    ['an image with text after it is a paragraph, its mark a link', '![a](b.webp) more', '<p>!<a href="b.webp">a</a> more</p>'],
  ])('%s', (_name, text, expected) => {
    expect(html(text)).toBe(expected);
  });

  it('resolves figure names through img and escapes the address', () => {
    const rendered = renderMarkdown('![x](main.webp)', { img: (name) => `./guide/img/"en"/${name}` });
    expect(rendered.html).toBe('<figure><img src="./guide/img/&quot;en&quot;/main.webp" alt="x" loading="lazy"><figcaption>x</figcaption></figure>');
  });

  it.each([
    [
      'with a head row',
      '| Key | Does |\n|:--|--:|\n| `F5` | copy \\| move |\n| F8 |',
      '<div class="table-wrap"><table><thead><tr><th>Key</th><th>Does</th></tr></thead><tbody><tr><td><code>F5</code></td><td>copy | move</td></tr><tr><td>F8</td></tr></tbody></table></div>',
    ],
    [
      'without a separator row',
      '| a | b |\n| c | d |',
      '<div class="table-wrap"><table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></tbody></table></div>',
    ],
    ['with an empty head', '| | |\n|---|---|\n| a | b |', '<div class="table-wrap"><table><tbody><tr><td>a</td><td>b</td></tr></tbody></table></div>'],
    ['a single "-" is no separator', '| a |\n| - |', '<div class="table-wrap"><table><tbody><tr><td>a</td></tr><tr><td>-</td></tr></tbody></table></div>'],
  ])('a table %s', (_name, text, expected) => {
    expect(html(text)).toBe(expected);
  });

  it('takes CR LF and CR as line ends', () => {
    expect(html('a\r\nb\rc\r\n\r\n- d')).toBe('<p>a b c</p>\n<ul><li>d</li></ul>');
  });
});

describe('inline marks', () => {
  it.each([
    ['bold and italics', 'a **bold** and *it* word', 'a <strong>bold</strong> and <em>it</em> word'],
    ['no italics inside a word or around blanks', '2*3*4 and * not * and x*y', '2*3*4 and * not * and x*y'],
    ['underscores never mark', '_a_ __b__ snake_case', '_a_ __b__ snake_case'],
    ['code spans keep marks literally', 'use `**a** [b](#c) *d*` here', 'use <code>**a** [b](#c) *d*</code> here'],
    ['chapter, web and mail links', '[keys](#keys) [site](https://x.example/a?b=1&c=2) [mail](MAILTO:a@x.example)',
      '<a href="#keys">keys</a> <a href="https://x.example/a?b=1&amp;c=2" target="_blank" rel="noopener noreferrer">site</a> <a href="MAILTO:a@x.example" target="_blank" rel="noopener noreferrer">mail</a>'],
    ['relative paths are links', '[d](notes.html) [e](../img/a_b-1.webp)', '<a href="notes.html">d</a> <a href="../img/a_b-1.webp">e</a>'],
    ['script, data and other targets are no links', '[a](javascript:alert(1)) [b](data:x) [c](JavaScript:x) [d](a?b=1)', 'a) b c d'],
    ['markup made inside a target makes it no link', '[a](http://x/-*b*-) [c](http://`d`)', '[a](http://x/-<em>b</em>-) [c](http://<code>d</code>)'],
  ])('%s', (_name, text, expected) => {
    expect(html(text)).toBe(`<p>${expected}</p>`);
  });

  it('escapes markup and quotes in text, code, link texts and targets', () => {
    expect(html('<script>alert("x")</script> & `<b>` [<i>](#a"b)')).toBe(
      '<p>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; <code>&lt;b&gt;</code> <a href="#a&quot;b">&lt;i&gt;</a></p>',
    );
  });

  it('leaves no element or attribute of the text in the document', () => {
    const text = '<img src=x onerror=alert(1)>\n\n[x](#"onclick="alert(1))\n\n| <b>a</b> |\n\n> <svg onload=x>\n\n- "<a>"';
    const box = document.createElement('div');
    box.innerHTML = html(text);
    const made = [...box.querySelectorAll('*')].map((el) => el.tagName.toLowerCase());
    expect(made).toEqual(['p', 'p', 'a', 'div', 'table', 'tbody', 'tr', 'td', 'div', 'p', 'ul', 'li']);
    expect(box.querySelector('a')?.getAttributeNames()).toEqual(['href']);
  });
});
