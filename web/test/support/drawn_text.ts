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

function resolveVars(value: string, variable: (name: string) => string): string {
  const at = value.indexOf('var(');
  if (at < 0) return value.trim();
  const end = closingParen(value, at + 3);
  const [name, ...fallback] = topLevelSplit(value.slice(at + 4, end));
  const own = variable(name).trim();
  const replaced = own !== '' ? own : fallback.join(', ');
  return resolveVars(value.slice(0, at) + replaced + value.slice(end + 1), variable);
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

// What the cascade gives one element, its variables still unresolved.
interface Look {
  color: string;
  background: string;
  opacity: number;
  hidden: boolean;
  // its own variables, when the skin's extra text may set some for it; else those of the root
  variable?: (name: string) => string;
}

const LOOK_PROPERTIES = /^(color|background.*|opacity|display|visibility|--.*)$/;

function lookOf(el: Element, withVariables: boolean): Look {
  const style = getComputedStyle(el);
  const short = style.getPropertyValue('background');
  return {
    color: style.color,
    background: short !== '' ? short : [style.backgroundImage, style.backgroundColor].filter((t) => t && t !== 'none').join(', '),
    opacity: Number(style.opacity || '1'),
    hidden: style.display === 'none' || style.visibility === 'hidden',
    variable: withVariables ? (name) => style.getPropertyValue(name) : undefined,
  };
}

// The elements whose look the skin's extra style text can change, with everything inside them.
function touchedBySkinText(): Set<Element> {
  const sheet = (document.getElementById('skin-css') as HTMLStyleElement | null)?.sheet;
  const touched = new Set<Element>();
  const visit = (rules: CSSRuleList) => {
    for (const rule of rules) {
      if ('cssRules' in rule && !(rule instanceof CSSStyleRule)) visit((rule as CSSGroupingRule).cssRules);
      if (!(rule instanceof CSSStyleRule) || ![...rule.style].some((p) => LOOK_PROPERTIES.test(p))) continue;
      // a pseudo-element or a state the document is not in matches nothing here
      const matched = (() => {
        try {
          return [...document.querySelectorAll(rule.selectorText)];
        } catch {
          return [];
        }
      })();
      for (const el of matched) [el, ...el.querySelectorAll('*')].forEach((inner) => touched.add(inner));
    }
  };
  if (sheet) visit(sheet.cssRules);
  return touched;
}

// Reads the texts of a set of elements in one skin after another: the cascade of the style sheet is
// taken once, and only what the current skin's extra style text touches is taken again.
export class DrawnTexts {
  private readonly plain = new Map<Element, Look>();
  private looks = new Map<Element, Look>();
  private rootVariable: (name: string) => string = () => '';
  // one shown element per place that holds text
  private readonly texts: { el: Element; where: string }[] = [];

  constructor(
    elements: Iterable<Element>,
    private readonly beneath: Beneath = () => null,
  ) {
    const skinText = document.getElementById('skin-css');
    const kept = skinText?.textContent ?? '';
    if (skinText) skinText.textContent = '';
    const places = new Set<string>();
    for (const el of elements) {
      if (!showsText(el)) continue;
      const where = placeOf(el);
      if (places.has(where)) continue;
      for (let at: Element | null = el; at; at = this.next(at)) this.plainLook(at);
      for (let at: Element | null = el; at; at = at.parentElement) this.plainLook(at);
      if (!this.shown(el)) continue;
      places.add(where);
      this.texts.push({ el, where });
    }
    if (skinText) skinText.textContent = kept;
  }

  private plainLook(el: Element): void {
    if (!this.plain.has(el)) this.plain.set(el, lookOf(el, false));
  }

  private next(el: Element): Element | null {
    return this.beneath(el) ?? el.parentElement;
  }

  private look(el: Element): Look {
    return this.looks.get(el) ?? this.plain.get(el)!;
  }

  private resolve(value: string, el: Element): string {
    return resolveVars(value, this.look(el).variable ?? this.rootVariable);
  }

  private shown(el: Element): boolean {
    for (let at: Element | null = el; at; at = at.parentElement) {
      const look = this.look(at);
      if (look.hidden || look.opacity === 0) return false;
    }
    return true;
  }

  private opacity(el: Element): number {
    let alpha = 1;
    for (let at: Element | null = el; at; at = at.parentElement) alpha *= this.look(at).opacity;
    return alpha;
  }

  private grounds(el: Element): Rgba[] {
    const layers: Rgba[][] = [];
    for (let at: Element | null = el; at; at = this.next(at)) {
      const own = backgroundLayers(this.resolve(this.look(at).background, at));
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
      const value = this.resolve(this.look(at).color, at);
      if (!/^(inherit|currentcolor)$/i.test(value)) return colourOf(value);
    }
    throw new Error('no text colour');
  }

  // Every text of the elements, one per kind of place, in the skin painted now.
  read(): DrawnText[] {
    const root = getComputedStyle(document.documentElement);
    this.rootVariable = (name) => root.getPropertyValue(name);
    this.looks = new Map([...touchedBySkinText()].filter((el) => this.plain.has(el)).map((el) => [el, lookOf(el, true)]));
    return this.texts
      .filter(({ el }) => this.shown(el))
      .map(({ el, where }) => {
        const [r, g, b, a] = this.textColour(el);
        return { where, text: [r, g, b, a * this.opacity(el)], grounds: this.grounds(el) };
      });
  }
}

// Text of its own, or a value typed into it; controls that cannot be used are exempt, as the
// guidelines have it.
function showsText(el: Element): boolean {
  const typed = (el instanceof HTMLInputElement && el.type !== 'checkbox' && el.value !== '') || el instanceof HTMLTextAreaElement;
  const hasText = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
  return (hasText || typed) && !el.closest('[disabled]');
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
