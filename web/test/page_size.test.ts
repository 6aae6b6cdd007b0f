// The page's size steps: the classes that the style sheet's narrow and short layouts follow.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { followPageSize, narrowSteps, pageSizeClasses, shortSteps } from '../src/app/page_size';
import { builtinSkins } from '../src/skins/builtin_skins';

describe('pageSizeClasses', () => {
  it.each([
    ['a wide, tall page', 1360, 860, []],
    ['at most each step', 1180, 800, ['narrow-1180', 'short-800']],
    ['one pixel over the steps', 1181, 801, []],
    [
      'the program window at 200 %',
      680,
      430,
      ['narrow-1180', 'narrow-1100', 'narrow-1000', 'narrow-860', 'narrow-820', 'narrow-760', 'short-800', 'short-640', 'short-560'],
    ],
    ['a tall, narrow page', 820, 1000, ['narrow-1180', 'narrow-1100', 'narrow-1000', 'narrow-860', 'narrow-820']],
  ])('%s', (_case, width, height, expected) => {
    expect(pageSizeClasses(width, height)).toEqual(expected);
  });
});

describe('the steps the style sheets use', () => {
  const sheets = [readFileSync(join(__dirname, '..', 'src', 'style.css'), 'utf8'), ...builtinSkins.map((skin) => skin.css ?? '')].join('\n');
  const used = new Set([...sheets.matchAll(/\b(narrow|short)-(\d+)\b/g)].map((m) => m[0]));
  const known = new Set([...narrowSteps.map((step) => `narrow-${step}`), ...shortSteps.map((step) => `short-${step}`)]);

  it('are all steps the page sets, and every step is used', () => {
    expect([...used].filter((cls) => !known.has(cls))).toEqual([]);
    expect([...known].filter((cls) => !used.has(cls))).toEqual([]);
  });

  it('leave no media query on the page width or height, which a browser measures unzoomed', () => {
    expect(sheets.match(/@media[^{]*(width|height)/g)).toBeNull();
  });
});

describe('followPageSize', () => {
  const root = document.documentElement;
  afterEach(() => {
    root.className = '';
  });

  function bodyOf(width: number, height: number): HTMLElement {
    const body = document.createElement('div');
    Object.defineProperty(body, 'clientWidth', { get: () => width, configurable: true });
    Object.defineProperty(body, 'clientHeight', { get: () => height, configurable: true });
    return body;
  }

  it('sets the classes now and again after a resize, leaving the root element its other classes', () => {
    const body = bodyOf(680, 430);
    root.classList.add('rtl-text');
    followPageSize(body, root);
    expect(root.classList.contains('narrow-820')).toBe(true);
    expect(root.classList.contains('short-560')).toBe(true);
    Object.defineProperty(body, 'clientWidth', { get: () => 1000 });
    Object.defineProperty(body, 'clientHeight', { get: () => 900 });
    window.dispatchEvent(new Event('resize'));
    expect([...root.classList].sort()).toEqual(['narrow-1000', 'narrow-1100', 'narrow-1180', 'rtl-text']);
  });
});
