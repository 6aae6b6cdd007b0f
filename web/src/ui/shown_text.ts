// Text as the page shows it. Name bytes that are not UTF-8 reach the page as escape characters
// (U+10FF80 to U+10FFFF; README, "Names that are not UTF-8"), which the page keeps in the names it hands
// back to the core and shows as U+FFFD.

const ESCAPED_BYTE = /[\u{10FF80}-\u{10FFFF}]/gu;

export function shownText(text: string): string {
  return text.replace(ESCAPED_BYTE, '\uFFFD');
}
