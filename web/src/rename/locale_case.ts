// Lower and upper case by the rules of the page's locale. Only Turkish, Azeri and Lithuanian change
// letters differently from the plain conversion, which is several times quicker on long name lists.

const OWN_RULES = /^(tr|az|lt)\b/;
const plain = !OWN_RULES.test(new Intl.Collator().resolvedOptions().locale);

export function lowerCase(text: string): string {
  return plain ? text.toLowerCase() : text.toLocaleLowerCase();
}

export function upperCase(text: string): string {
  return plain ? text.toUpperCase() : text.toLocaleUpperCase();
}
