// Ids of the headings of one Markdown text: an explicit id as written, else a slug of the heading's
// plain text; an id already taken in the same text gets "-2", "-3", ... appended.

const COMBINING_MARKS = /[\u0300-\u036f]/g;

// Letters outside a-z leave nothing behind, so a heading in another script needs an explicit id.
export function slugOf(plain: string): string {
  const slug = plain
    .toLowerCase()
    .normalize('NFKD')
    .replace(COMBINING_MARKS, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'section' : slug;
}

export class HeadingIds {
  private readonly taken = new Set<string>();

  claim(explicit: string | undefined, plain: string): string {
    const wanted = explicit ?? slugOf(plain);
    let id = wanted;
    for (let n = 2; this.taken.has(id); n++) id = `${wanted}-${n}`;
    this.taken.add(id);
    return id;
  }
}
