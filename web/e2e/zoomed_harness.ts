// Bundled by the zoomed layout tests and added to the page, in a browser and in the desktop window: reads
// what a user sees of the page as it is drawn now. Every rectangle is compared with others measured the same
// way, so it holds where a browser scales the page (rectangles in the window's pixels) and where the web view
// zooms (rectangles in the page's).
import './window_report';

declare global {
  interface Window {
    qvLayout: { layoutProblems: typeof layoutProblems; menuProblems: typeof menuProblems; centres: typeof centres };
  }
}

const EDGE = 0.5;

// A length of the page's in the rectangles' pixels.
function px(length: number): number {
  return length * (document.documentElement.currentCSSZoom || 1);
}

function inside(inner: DOMRect, outer: { left: number; top: number; right: number; bottom: number }): boolean {
  return inner.left >= outer.left - EDGE && inner.top >= outer.top - EDGE && inner.right <= outer.right + EDGE && inner.bottom <= outer.bottom + EDGE;
}

function windowRect(): { left: number; top: number; right: number; bottom: number } {
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

function textWidth(node: Node, from: number, to: number): number {
  const range = document.createRange();
  range.setStart(node, from);
  range.setEnd(node, to);
  return range.getBoundingClientRect().width;
}

// Whether the element is the one drawn at its own centre, not under something else.
function uncovered(el: Element): boolean {
  const r = el.getBoundingClientRect();
  const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return top !== null && (el === top || el.contains(top));
}

// What a user misses: a panel with fewer whole rows than `leastRows` in sight, a name in sight cut before its
// eighth character, a function key or a top-bar control outside the window or under something else, a key's
// label running past its key or cut to fewer than three characters.
function layoutProblems(leastRows: number): string[] {
  const problems: string[] = [];
  for (const panel of document.querySelectorAll<HTMLElement>('.panel')) {
    const side = panel.classList.contains('left') ? 'left' : 'right';
    const list = panel.querySelector('.list')!.getBoundingClientRect();
    const rows = [...panel.querySelectorAll<HTMLElement>('.row')].filter((row) => inside(row.getBoundingClientRect(), list));
    if (rows.length < leastRows) problems.push(`${side} panel: ${rows.length} whole rows in sight`);
    for (const row of rows) {
      const name = row.querySelector('.nm')!;
      const text = name.firstChild;
      if (!text || !text.textContent || text.textContent.length <= 8) continue;
      // the ninth character's room holds the ellipsis of a cut name
      if (textWidth(text, 0, 9) > name.getBoundingClientRect().width + EDGE) problems.push(`${side} panel: "${text.textContent}" is cut before its eighth character`);
    }
  }
  const keys = [...document.querySelectorAll<HTMLElement>('.fnbar .fn')];
  if (keys.length !== 10) problems.push(`${keys.length} function keys`);
  for (const key of keys) {
    const what = key.textContent;
    const box = key.getBoundingClientRect();
    if (!key.checkVisibility() || !inside(box, windowRect())) problems.push(`${what}: not inside the window`);
    else if (!uncovered(key)) problems.push(`${what}: covered`);
    const label = key.querySelector('span')!;
    const text = label.firstChild;
    if (!text || !text.textContent) continue;
    const shown = label.getBoundingClientRect();
    if (shown.right > box.right + EDGE) problems.push(`${what}: the label runs past its key`);
    const whole = textWidth(text, 0, text.textContent.length) <= shown.width + EDGE;
    const cut = getComputedStyle(label).textOverflow === 'ellipsis';
    // three characters and the ellipsis
    if (!whole && (!cut || textWidth(text, 0, Math.min(4, text.textContent.length)) > shown.width + EDGE)) problems.push(`${what}: the label is cut`);
  }
  // the zoom box wherever the page puts it
  for (const control of document.querySelectorAll<HTMLElement>('.topbar .mb, .topbar button, .tb-zoom button')) {
    if (!control.checkVisibility()) continue;
    const what = control.title || control.textContent;
    if (!inside(control.getBoundingClientRect(), windowRect())) problems.push(`${what}: outside the window`);
    else if (!uncovered(control)) problems.push(`${what}: covered`);
  }
  return problems;
}

// With the F9 overlay open: whether its current menu drops down under its own name, just below the menu names,
// inside the window, each name over the top bar's own; and whether its last entry, once End has gone to it,
// lies inside the drop-down and the window.
function menuProblems(index: number, atEnd: boolean): string[] {
  const rect = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
  const what = document.querySelector('.menu-name.on')?.textContent ?? `menu ${index + 1}`;
  const name = rect('.menu-name.on');
  const own = rect(`.topmenu .mb:nth-child(${index + 1})`);
  const names = rect('.topmenu');
  const drop = rect('.menu-drop');
  const out: string[] = [];
  if (Math.abs(name.left - own.left) > 1 || Math.abs(name.top - own.top) > 1) out.push(`${what}: the name is not over the top bar's`);
  if (drop.left > name.left + 1 || drop.right < name.right - 1) out.push(`${what}: the drop-down is not under its name`);
  if (drop.top < name.bottom - 1 || drop.top > names.bottom + px(12)) out.push(`${what}: the drop-down does not start just below the names`);
  if (!inside(drop, windowRect())) out.push(`${what}: the drop-down leaves the window`);
  if (atEnd) {
    const items = document.querySelectorAll('.menu-drop .menu-item');
    const last = items[items.length - 1]!;
    if (!last.classList.contains('on')) out.push(`${what}: End did not reach the last entry`);
    else if (!inside(last.getBoundingClientRect(), drop) || !inside(last.getBoundingClientRect(), windowRect())) out.push(`${what}: the last entry is not in sight`);
  }
  return out;
}

// The centres of the top bar's menu names, in the page's rectangles' pixels.
function centres(selector: string): number[][] {
  return [...document.querySelectorAll(selector)].map((el) => {
    const r = el.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
}

window.qvLayout = { layoutProblems, menuProblems, centres };
