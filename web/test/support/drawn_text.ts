// Text as the page draws it: for every element of the document that shows text, its colour and the
// colours it can stand on, read from the cascade (the style sheet and the skin's extra style text)
// and resolved against the style variables in force, through the element's opacity and every
// background behind it up to the first opaque one. Gradients count with each of their colours.
import { over, parseColour, type Rgba } from './colours';

export interface DrawnText {
  // the element's place below the body: each ancestor and itself by tag, classes and whether it opens or
  // closes its parent
  where: string;
  text: Rgba;
  grounds: Rgba[];
}

const CANVAS: Rgba = [255, 255, 255, 1];
const NAMED: Record<string, Rgba> = { transparent: [0, 0, 0, 0], white: [255, 255, 255, 1], black: [0, 0, 0, 1] };
const COLOUR_TOKEN = /#[0-9a-f]{3,8}\b|rgba?\([^)]*\)|color-mix\((?:[^()]|\([^)]*\))*\)|\b(?:transparent|white|black)\b/gi;

// The text inside the parentheses that open at `start`.
function closingParen(text: string, start: number): number {
  let depth = 0;
  for (let i = start; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')' && --depth === 0) return i;
  }
  throw new Error(`unbalanced: ${text}`);
}

function topLevelSplit(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')') depth--;
    else if (text[i] === ',' && depth === 0) {
      parts.push(text.slice(from, i));
      from = i + 1;
    }
  }
  return [...parts, text.slice(from)].map((p) => p.trim());
}

export function resolveVars(value: string, style: CSSStyleDeclaration): string {
  const at = value.indexOf('var(');
  if (at < 0) return value.trim();
  const end = closingParen(value, at + 3);
  const [name, ...fallback] = topLevelSplit(value.slice(at + 4, end));
  const own = style.getPropertyValue(name).trim();
  const replaced = own !== '' ? own : fallback.join(', ');
  return resolveVars(value.slice(0, at) + replaced + value.slice(end + 1), style);
}

function colourOf(token: string): Rgba {
  const named = NAMED[token.toLowerCase()];
  if (named) return named;
  const mix = /^color-mix\(in srgb,\s*(.+?)\s+([\d.]+)%,\s*transparent\)$/i.exec(token);
  if (mix) {
    const [r, g, b, a] = colourOf(mix[1]);
    return [r, g, b, (a * Number(mix[2])) / 100];
  }
  const hex8 = /^#([0-9a-f]{6})([0-9a-f]{2})$/i.exec(token);
  if (hex8) {
    const [r, g, b] = parseColour('#' + hex8[1]);
    return [r, g, b, parseInt(hex8[2], 16) / 255];
  }
  return parseColour(token);
}

// A layer drawn once at a few pixels' height is a line beside the text (under a top bar, say).
function isLine(layer: string): boolean {
  const size = /\/\s*\S+\s+(\d+(?:\.\d+)?)px/.exec(layer);
  return /no-repeat/.test(layer) && size !== null && Number(size[1]) <= 8;
}

// One background as layers, top first; each layer is the colours it may show at a point.
function backgroundLayers(text: string): Rgba[][] {
  if (text === '' || text === 'none') return [];
  return topLevelSplit(text)
    .filter((layer) => !/^url\(/.test(layer) && !isLine(layer))
    .map((layer) => {
      const tokens = layer.match(COLOUR_TOKEN);
      if (!tokens) throw new Error(`no colour in background layer: ${layer}`);
      return (/gradient\(/.test(layer) ? tokens : [tokens[0]]).map(colourOf);
    });
}

// What lies under an element that the layout places over another part of the page, when that is not
// its parent (an overlay over the top bar, say); null for its parent.
export type Beneath = (el: Element) => Element | null;

export class DrawnTexts {
  private readonly styles = new Map<Element, CSSStyleDeclaration>();

  constructor(private readonly beneath: Beneath = () => null) {}

  private style(el: Element): CSSStyleDeclaration {
    let found = this.styles.get(el);
    if (!found) {
      found = getComputedStyle(el);
      this.styles.set(el, found);
    }
    return found;
  }

  private shown(el: Element): boolean {
    for (let at: Element | null = el; at; at = at.parentElement) {
      const style = this.style(at);
      if (style.display === 'none' || style.visibility === 'hidden' || Number(style.opacity) === 0) return false;
    }
    return true;
  }

  private opacity(el: Element): number {
    let alpha = 1;
    for (let at: Element | null = el; at; at = at.parentElement) alpha *= Number(this.style(at).opacity || '1');
    return alpha;
  }

  private background(el: Element): Rgba[][] {
    const style = this.style(el);
    const short = style.getPropertyValue('background');
    const text = short !== '' ? short : [style.backgroundImage, style.backgroundColor].filter((t) => t && t !== 'none').join(', ');
    return backgroundLayers(resolveVars(text, style));
  }

  private grounds(el: Element): Rgba[] {
    const layers: Rgba[][] = [];
    for (let at: Element | null = el; at; at = this.beneath(at) ?? at.parentElement) {
      const own = this.background(at);
      layers.push(...own);
      if (own.some((layer) => layer.every((c) => c[3] === 1))) break;
    }
    let below: Rgba[] = [CANVAS];
    for (const layer of layers.reverse()) {
      const laid = layer.flatMap((top) => below.map((under) => over(top, under)));
      below = [...new Map(laid.map((c) => [c.map((v) => Math.round(v)).join(), c])).values()];
    }
    return below;
  }

  private textColour(el: Element): Rgba {
    for (let at: Element | null = el; at; at = at.parentElement) {
      const value = resolveVars(this.style(at).color, this.style(at));
      if (!/^(inherit|currentcolor)$/i.test(value)) return colourOf(value);
    }
    throw new Error('no text colour');
  }

  // Every element that shows text of its own (or a value typed into it), one per kind of place.
  read(elements: Iterable<Element>): DrawnText[] {
    const seen = new Set<string>();
    const found: DrawnText[] = [];
    for (const el of elements) {
      const typed = (el instanceof HTMLInputElement && el.type !== 'checkbox' && el.value !== '') || el instanceof HTMLTextAreaElement;
      const hasText = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
      // Controls that cannot be used are exempt, as the guidelines have it.
      if ((!hasText && !typed) || el.closest('[disabled]')) continue;
      const where = placeOf(el);
      if (seen.has(where) || !this.shown(el)) continue;
      seen.add(where);
      const [r, g, b, a] = this.textColour(el);
      found.push({ where, text: [r, g, b, a * this.opacity(el)], grounds: this.grounds(el) });
    }
    return found;
  }
}

function nameOf(el: Element): string {
  const classes = [...el.classList].sort().map((c) => '.' + c).join('');
  const first = el.previousElementSibling === null ? ':first' : '';
  const last = el.nextElementSibling === null ? ':last' : '';
  return el.tagName.toLowerCase() + classes + first + last;
}

function placeOf(el: Element): string {
  const names: string[] = [];
  for (let at: Element | null = el; at && at !== document.body; at = at.parentElement) names.unshift(nameOf(at));
  return names.join(' > ');
}

export function placeShort(where: string): string {
  return where.split(' > ').slice(-4).join(' > ');
}
