// The F9 menu overlay: the menu names laid over the top bar's menu bar, one menu dropped down under
// its name, driven by the arrow keys or the mouse. Keys pressed while it is open never reach the rest
// of the page; the keyboard dispatch asks `menuOpen` and stays out.

import { createEl } from '../ui/dom';
import { comboFromEvent } from '../ui/key_combo';
import { textDirection } from '../ui/languages';

export interface MenuItem {
  title: string;
  // the row's first two combos joined by " / ", or ""
  keys: string;
  // starts the row's command without waiting for it
  run(): void;
}

export interface MenuDef {
  name: string;
  items: readonly MenuItem[];
}

let shown = false;

export function menuOpen(): boolean {
  return shown;
}

// Where the highlight is: the open menu and its item.
interface Highlight {
  menu: number;
  item: number;
}

const wrap = (index: number, count: number) => (count === 0 ? 0 : (index + count) % count);

// The highlight after a key, or undefined for a key that does not move it.
function moveHighlight(at: Highlight, combo: string, menus: readonly MenuDef[]): Highlight | undefined {
  const count = menus[at.menu].items.length;
  switch (combo) {
    case 'Down':
      return { menu: at.menu, item: wrap(at.item + 1, count) };
    case 'Up':
      return { menu: at.menu, item: wrap(at.item - 1, count) };
    case 'Right':
    case 'Tab':
      return { menu: wrap(at.menu + 1, menus.length), item: 0 };
    case 'Left':
    case 'Shift+Tab':
      return { menu: wrap(at.menu - 1, menus.length), item: 0 };
    case 'Home':
      return { menu: at.menu, item: 0 };
    case 'End':
      return { menu: at.menu, item: Math.max(0, count - 1) };
    default:
      return undefined;
  }
}

const CLOSING_KEYS = new Set(['Esc', 'F9', 'F10']);

// CSS pixels: the drop-down's distance below the menu names, and the least room it keeps to the window's edges.
const DROP_BELOW = 6;
const EDGE = 8;

// Resolves with the chosen item, or null when the overlay closes without a choice.
export function menuOverlay(menus: readonly MenuDef[], start = 0): Promise<MenuItem | null> {
  const topMenu = document.querySelector<HTMLElement>('.topmenu');
  let at: Highlight = { menu: Math.max(0, Math.min(start, menus.length - 1)), item: 0 };
  let resolve!: (item: MenuItem | null) => void;
  const result = new Promise<MenuItem | null>((r) => (resolve = r));

  const bar = createEl('div', { cls: 'menu-bar' });
  const drop = createEl('div', { cls: 'menu-drop', attrs: { role: 'menu' } });
  const overlay = createEl('div', { cls: 'menu-overlay', attrs: { tabindex: '-1' } }, bar, drop);

  const close = (item: MenuItem | null) => {
    if (!shown) return;
    shown = false;
    if (topMenu) topMenu.style.visibility = '';
    overlay.remove();
    document.getElementById('app')?.focus();
    resolve(item);
  };

  // Rectangles are measured in the window's pixels; the overlay's own lengths are scaled by the CSS
  // zoom of the page in a browser (1 where the web view zooms), so each length is divided by it.
  const place = () => {
    const scale = overlay.currentCSSZoom || 1;
    let top = DROP_BELOW;
    if (topMenu) {
      const r = topMenu.getBoundingClientRect();
      Object.assign(bar.style, {
        position: 'absolute',
        left: `${r.left / scale}px`,
        top: `${r.top / scale}px`,
        width: `${r.width / scale}px`,
        height: `${r.height / scale}px`,
        padding: '0',
      });
      // each name in the box of its own, its text centred there: the current one is bold, wider than its
      // box's text, and a row laid out anew could wrap elsewhere
      const under = [...topMenu.children];
      [...bar.children].forEach((name, index) => {
        const own = under[index]?.getBoundingClientRect();
        if (!(name instanceof HTMLElement) || !own) return;
        Object.assign(name.style, {
          position: 'absolute',
          left: `${(own.left - r.left) / scale}px`,
          top: `${(own.top - r.top) / scale}px`,
          width: `${own.width / scale}px`,
          paddingLeft: '0',
          paddingRight: '0',
          textAlign: 'center',
        });
      });
      top = r.bottom / scale + DROP_BELOW;
    }
    const windowWidth = window.innerWidth / scale;
    drop.style.top = `${top}px`;
    drop.style.maxHeight = `${Math.max(0, window.innerHeight / scale - top - EDGE)}px`;
    drop.style.maxWidth = `${Math.max(0, windowWidth - 2 * EDGE)}px`;
    const name = bar.children[at.menu];
    const nameLeft = name ? name.getBoundingClientRect().left / scale : EDGE;
    // wider than the room right of its name: it moves left until its right edge is inside the window
    const width = drop.getBoundingClientRect().width / scale;
    drop.style.left = `${Math.max(EDGE, Math.min(nameLeft, windowWidth - width - EDGE))}px`;
  };

  const draw = () => {
    bar.replaceChildren(
      ...menus.map((menu, index) =>
        createEl('span', {
          cls: index === at.menu ? 'menu-name on' : 'menu-name',
          text: menu.name,
          on: {
            mousedown: (event) => {
              event.preventDefault();
              at = { menu: index, item: 0 };
              draw();
            },
          },
        }),
      ),
    );
    const rows = menus[at.menu].items.map((item, index) =>
      createEl(
        'div',
        {
          cls: index === at.item ? 'menu-item on' : 'menu-item',
          attrs: { role: 'menuitem' },
          on: {
            mousedown: (event) => {
              event.preventDefault();
              close(item);
            },
            mouseenter: () => {
              if (at.item === index) return;
              at = { menu: at.menu, item: index };
              draw();
            },
          },
        },
        createEl('span', { cls: 'mi-title', text: item.title, attrs: { dir: textDirection() } }),
        createEl('span', { cls: 'mi-keys', text: item.keys }),
      ),
    );
    drop.replaceChildren(...rows);
    place();
    rows[at.item]?.scrollIntoView?.({ block: 'nearest' });
  };

  overlay.addEventListener('keydown', (event) => {
    event.stopPropagation();
    const combo = comboFromEvent(event);
    if (CLOSING_KEYS.has(combo)) {
      event.preventDefault();
      close(null);
      return;
    }
    if (combo === 'Enter') {
      event.preventDefault();
      const item = menus[at.menu].items[at.item];
      if (item) close(item);
      return;
    }
    const next = moveHighlight(at, combo, menus);
    if (next) {
      event.preventDefault();
      at = next;
      draw();
    } else if (/(^|\+)F\d+$/.test(combo)) {
      event.preventDefault();
    }
  });
  for (const type of ['keyup', 'keypress'] as const) overlay.addEventListener(type, (event) => event.stopPropagation());
  // A press anywhere but on a name or the drop-down closes without a choice.
  overlay.addEventListener('mousedown', (event) => {
    event.preventDefault();
    if (!(event.target instanceof Element) || event.target.closest('.menu-name, .menu-drop')) return;
    close(null);
  });

  shown = true;
  if (topMenu) topMenu.style.visibility = 'hidden';
  document.body.append(overlay);
  draw();
  overlay.focus();
  return result;
}
