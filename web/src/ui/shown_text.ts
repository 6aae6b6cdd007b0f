// Text as the page shows it. Name bytes that are not UTF-8 reach the page as escape characters
// (U+10FF80 to U+10FFFF; README, "Names that are not UTF-8"), which the page keeps in the names it hands
// back to the core and shows as U+FFFD.

const ESCAPED_BYTE = /[\u{10FF80}-\u{10FFFF}]/gu;

export function shownText(text: string): string {
  return text.replace(ESCAPED_BYTE, '\uFFFD');
}

// What a field that showed `original` as shownText holds after the user's edit, in the page's own terms:
// the characters kept at the start and at the end are the original's (escape characters included), and
// what was typed between them is taken as typed. So an unchanged or extended name still names the file.
export function editedText(original: string, edited: string): string {
  const kept = Array.from(original);
  // shownText puts one character for each: the shown text lines up with the original
  const shown = Array.from(shownText(original));
  const typed = Array.from(edited);
  if (shown.every((char, i) => char === kept[i])) return edited;
  let head = 0;
  while (head < shown.length && head < typed.length && shown[head] === typed[head]) head++;
  let tail = 0;
  while (tail < shown.length - head && tail < typed.length - head && shown[shown.length - 1 - tail] === typed[typed.length - 1 - tail]) tail++;
  return [...kept.slice(0, head), ...typed.slice(head, typed.length - tail), ...kept.slice(kept.length - tail)].join('');
}
