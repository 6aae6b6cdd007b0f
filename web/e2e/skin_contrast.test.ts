// Every text of every built-in skin against what it is drawn on, as Chromium paints the page: the panels
// (with a marked row, both cursors and the "‹dir›" marks), the F9 menu, the palette, a question and a form,
// the F1 help, the viewer and the editor. Skins change in place through F10; each view is opened once per
// skin by its key and read in one step: each text's colour (through the opacity of its element and its
// ancestors) over every colour the layers beneath it can show there (gradients with each of their colours),
// down to the first opaque one.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { builtinSkins } from '../src/skins/builtin_skins';
import { openApp, tempHome, type Server } from './support';

// The floor for every text, dimmed ones included.
const FLOOR = 3;

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  const home = tempHome();
  writeFileSync(join(home, 'notes.txt'), 'Packing list\n\tpassport, tickets, charger\nBudget 936.50\n');
  writeFileSync(join(home, 'photo.jpg'), 'not really a photo');
  writeFileSync(join(home, 'report.pdf'), Buffer.alloc(318_204, 1));
  for (const name of ['Backup', 'Documents']) mkdirSync(join(home, name));
  ({ server, browser, page } = await openApp(home, pageErrors, {}, { width: 1360, height: 860 }));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

interface Low {
  where: string;
  text: string;
  ground: string;
  ratio: number;
}

// The texts under the floor inside the element `root` names (its last match), and how many texts were
// read. Runs in the page.
function lowTexts({ root, floor }: { root: string; floor: number }): { read: number; low: Low[] } {
  type Rgba = [number, number, number, number];
  const scope = [...document.querySelectorAll(root)].at(-1);
  if (!scope) throw new Error(`nothing matches ${root}`);
  const parse = (text: string): Rgba => {
    const m = /rgba?\(([^)]*)\)/.exec(text);
    if (!m) throw new Error(`not a colour: ${text}`);
    const [r, g, b, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [r, g, b, a];
  };
  const over = (top: Rgba, below: Rgba): Rgba => {
    const a = top[3];
    return [top[0] * a + below[0] * (1 - a), top[1] * a + below[1] * (1 - a), top[2] * a + below[2] * (1 - a), 1];
  };
  const luminance = ([r, g, b]: Rgba) => {
    const channel = (v: number) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  };
  const contrast = (a: Rgba, b: Rgba) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const hex = (c: Rgba) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  const splitTop = (text: string) => {
    const parts: string[] = [];
    let depth = 0;
    let from = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] === '(') depth++;
      else if (text[i] === ')') depth--;
      else if (text[i] === ',' && depth === 0) {
        parts.push(text.slice(from, i).trim());
        from = i + 1;
      }
    }
    return [...parts, text.slice(from).trim()];
  };
  const opacity = (el: Element | null) => {
    let alpha = 1;
    for (let at = el; at; at = at.parentElement) alpha *= Number(getComputedStyle(at).opacity);
    return alpha;
  };
  // One element's background as layers, top first, each the colours it may show at a point; a layer
  // drawn once at a few pixels' height is a line beside the text (under a top bar), not under it.
  const layersOf = (el: Element): Rgba[][] => {
    const style = getComputedStyle(el);
    const alpha = opacity(el);
    const fade = (c: Rgba): Rgba => [c[0], c[1], c[2], c[3] * alpha];
    const images = style.backgroundImage === 'none' ? [] : splitTop(style.backgroundImage);
    const sizes = splitTop(style.backgroundSize);
    const repeats = splitTop(style.backgroundRepeat);
    const layers = images.flatMap((image, i) => {
      const size = sizes[i % sizes.length].split(' ');
      const line = repeats[i % repeats.length] === 'no-repeat' && /^\d+(\.\d+)?px$/.test(size[1] ?? '') && parseFloat(size[1]) <= 8;
      const colours = image.match(/rgba?\([^)]*\)/g);
      return line || !colours || !/gradient\(/.test(image) ? [] : [colours.map((c) => fade(parse(c)))];
    });
    const colour = parse(style.backgroundColor);
    return colour[3] > 0 ? [...layers, [fade(colour)]] : layers;
  };
  // Everything painted at a point, top first; an element that takes no pointer (the toast) and its
  // ancestors when the point does not find it.
  const beneath = (el: Element, x: number, y: number): Element[] => {
    const stack = document.elementsFromPoint(x, y);
    const at = stack.indexOf(el);
    if (at >= 0) return stack.slice(at);
    const chain: Element[] = [];
    for (let up: Element | null = el; up; up = up.parentElement) chain.push(up);
    return chain;
  };
  const grounds = (stack: Element[]): Rgba[] => {
    const layers: Rgba[][] = [];
    for (const el of stack) {
      const own = layersOf(el);
      layers.push(...own);
      if (own.some((layer) => layer.every((c) => c[3] >= 0.999))) break;
    }
    let below: Rgba[] = [[255, 255, 255, 1]];
    for (const layer of layers.reverse()) {
      const laid = layer.flatMap((top) => below.map((under) => over(top, under)));
      below = [...new Map(laid.map((c) => [c.map((v) => Math.round(v)).join(), c])).values()];
    }
    return below;
  };
  const nameOf = (el: Element) => el.tagName.toLowerCase() + [...el.classList].map((c) => '.' + c).join('');
  const placeOf = (el: Element) => {
    const names: string[] = [];
    for (let at: Element | null = el; at && at !== scope.parentElement && names.length < 3; at = at.parentElement) names.unshift(nameOf(at));
    return names.join(' > ');
  };
  const low: Low[] = [];
  const seen = new Set<string>();
  let read = 0;
  const check = (el: Element, colour: string, alpha: number, rect: DOMRect, what: string) => {
    const x = rect.left + rect.width / 2;
    const y = rect.top + rect.height / 2;
    if (rect.width === 0 || x < 0 || y < 0 || x > innerWidth || y > innerHeight) return;
    read++;
    const text = parse(colour);
    text[3] *= alpha;
    for (const ground of grounds(beneath(el, x, y))) {
      const ratio = contrast(over(text, ground), ground);
      const key = `${what} ${hex(over(text, ground))} ${hex(ground)}`;
      if (ratio < floor && !seen.has(key)) {
        seen.add(key);
        low.push({ where: what, text: hex(over(text, ground)), ground: hex(ground), ratio: Math.round(ratio * 100) / 100 });
      }
    }
  };
  for (const el of [scope, ...scope.querySelectorAll('*')]) {
    // controls that cannot be used are exempt, as the guidelines have it
    if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) || el.closest('[disabled]')) continue;
    const style = getComputedStyle(el);
    for (const node of el.childNodes) {
      if (node.nodeType !== Node.TEXT_NODE || node.textContent!.trim() === '') continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      check(el, style.color, opacity(el), range.getBoundingClientRect(), placeOf(el));
    }
    if ((el instanceof HTMLInputElement && el.type === 'text' && el.value !== '') || el instanceof HTMLTextAreaElement) {
      check(el, style.color, opacity(el), el.getBoundingClientRect(), placeOf(el));
    }
    for (const pseudo of ['::before', '::after']) {
      const own = getComputedStyle(el, pseudo);
      if (!/^".+"$/.test(own.content)) continue;
      check(el, own.color, opacity(el) * Number(own.opacity), el.getBoundingClientRect(), `${placeOf(el)}${pseudo}`);
    }
  }
  return { read, low };
}

// Each view: how it is opened from the panels, the element that holds it, and how it is closed.
const views: { name: string; open: string[]; root: string; shown: string }[] = [
  { name: 'panels', open: [], root: '#app', shown: '.panel.active' },
  { name: 'menu', open: ['F9'], root: '.menu-overlay', shown: '.menu-drop' },
  { name: 'palette', open: ['Control+Shift+P'], root: '.overlay', shown: '.picker-dlg .pick-row.on' },
  { name: 'question', open: ['F8'], root: '.overlay', shown: '.dialog .dlg-btns' },
  { name: 'form', open: ['F7'], root: '.overlay', shown: '.dialog input' },
  { name: 'help', open: ['F1'], root: '.overlay', shown: '.help' },
  { name: 'viewer', open: ['F3'], root: '.overlay.viewer', shown: '.v-text' },
  { name: 'editor', open: ['F4'], root: '.overlay.editor', shown: '.ed-line' },
];

async function cursorTo(name: string): Promise<void> {
  const cursor = () => page.textContent('.panel.left .row.cur .nm');
  await page.keyboard.press('Home');
  for (let i = 0; i < 10 && (await cursor()) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await cursor()).toBe(name);
}

describe('contrast of every text in every skin', () => {
  it(`finds no text under ${FLOOR}:1 against what it is drawn on, in any view of any built-in skin`, async () => {
    // a marked row, and the cursor on a text file for the viewer and the editor
    await cursorTo('photo.jpg');
    await page.keyboard.press('Insert');
    await cursorTo('notes.txt');
    const low: string[] = [];
    for (const [index, skin] of builtinSkins.entries()) {
      if (index > 0) {
        // the picker opens on the current skin; Down shows the next one, Enter keeps it
        await page.keyboard.press('F10');
        await page.waitForSelector('.picker-dlg .pick-row.on');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
        await page.waitForSelector('.picker-dlg', { state: 'detached' });
      }
      expect(await page.evaluate(() => document.documentElement.dataset.skin)).toBe(skin.id);
      for (const view of views) {
        for (const key of view.open) await page.keyboard.press(key);
        await page.waitForSelector(view.shown);
        // colours that ease from the last skin's (buttons, keys) are read once they have arrived
        await page.waitForFunction(() => document.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState === 'finished'));
        const found = await page.evaluate(lowTexts, { root: view.root, floor: FLOOR });
        if (found.read === 0) low.push(`${skin.id} ${view.name}: no text read`);
        low.push(...found.low.map((t) => `${skin.id} ${view.name}: ${t.where} ${t.text} on ${t.ground} ${t.ratio}`));
        if (view.open.length > 0) {
          await page.keyboard.press('Escape');
          await page.waitForSelector(view.root === '.menu-overlay' ? '.menu-overlay' : '.overlay', { state: 'detached' });
        }
      }
    }
    expect(low).toEqual([]);
    expect(pageErrors).toEqual([]);
  });
});
