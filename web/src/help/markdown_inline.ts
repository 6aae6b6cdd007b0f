// Inline Markdown of the guide: escaping, code spans, bold, italics and links, and the plain text of a
// line (its marks and link targets removed). The output is markup whose every text came through
// `escapeHtml`, so a guide text can never add an element or attribute of its own.

const HTML_SPECIALS: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

// Attributes are always written in double quotes, so the single quote may stay.
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (c) => HTML_SPECIALS[c]);
}

// Marks where a code span was set aside; the character never survives into the text itself.
const HOLD = '\u0000';
const HELD = /\u0000(\d+)\u0000/g;

const CODE_SPAN = /`([^`]+)`/g;
const BOLD = /\*\*([^*]+)\*\*/g;
const ITALIC = /(?<![\p{L}\p{N}_*])\*(?![\s*])([^*]+)\*(?![\p{L}\p{N}_])/gu;
// A target holding markup this renderer made (a tag or a set-aside code span) is no address.
const LINK = /\[([^[\]]*)\]\(([^\s)<\u0000]+)\)/g;
const MARKDOWN_LINK = /\[([^[\]]*)\]\(([^\s)]+)\)/g;

// Only web and mail addresses, the guide's own chapters and relative paths: never script, data or file
// addresses. A relative path's characters hold no colon, so they can never spell a scheme.
const OUTSIDE_TARGET = /^(?:https?|mailto):/i;
const RELATIVE_TARGET = /^[\w./-]+$/;

export function isOutsideTarget(target: string): boolean {
  return OUTSIDE_TARGET.test(target);
}

function linkMarkup(text: string, target: string): string {
  if (target.startsWith('#') || RELATIVE_TARGET.test(target)) return `<a href="${target}">${text}</a>`;
  if (isOutsideTarget(target)) return `<a href="${target}" target="_blank" rel="noopener noreferrer">${text}</a>`;
  return text;
}

export function renderInline(text: string): string {
  const codeSpans: string[] = [];
  const hold = (code: string) => `${HOLD}${codeSpans.push(`<code>${code}</code>`) - 1}${HOLD}`;
  return escapeHtml(text.replaceAll(HOLD, '\ufffd'))
    .replace(CODE_SPAN, (_whole, code: string) => hold(code))
    .replace(BOLD, '<strong>$1</strong>')
    .replace(ITALIC, '<em>$1</em>')
    .replace(LINK, (_whole, linkText: string, target: string) => linkMarkup(linkText, target))
    .replace(HELD, (_whole, index: string) => codeSpans[Number(index)]);
}

// The words of a line as a reader sees them: links by their text, without backquotes and asterisks.
export function plainText(text: string): string {
  return text.replace(MARKDOWN_LINK, '$1').replace(/[`*]/g, '').trim();
}
