// The user guide's Markdown texts, one per language code, built into the page's script; a language
// without a text of its own is shown the English one.

const texts: Readonly<Record<string, string>> = import.meta.glob('./guide/*.md', { query: '?raw', import: 'default', eager: true });

export interface GuideText {
  // the language whose text this is
  code: string;
  markdown: string;
}

export function guideText(code: string): GuideText {
  const own = texts[`./guide/${code}.md`];
  if (own !== undefined) return { code, markdown: own };
  return { code: 'en', markdown: texts['./guide/en.md'] ?? '' };
}

// Where the guide of a language finds the pictures it names.
export function guideImageUrl(code: string, name: string): string {
  return `./guide/img/${code}/${name}`;
}
