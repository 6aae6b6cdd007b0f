// The page's size steps: the classes that the style sheet's narrow and short layouts follow.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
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
  // Each test follows a root of its own, whose classes no later test changes (a follower cannot be stopped).

  function bodyOf(width: number, height: number): HTMLElement {
    const body = document.createElement('div');
    Object.defineProperty(body, 'clientWidth', { get: () => width, configurable: true });
    Object.defineProperty(body, 'clientHeight', { get: () => height, configurable: true });
    return body;
  }

  it('sets the classes now and again after a resize, leaving the root element its other classes', () => {
    const body = bodyOf(680, 430);
    const own = document.createElement('div');
    own.classList.add('rtl-text');
    followPageSize(() => {}, body, own);
    expect(own.classList.contains('narrow-820')).toBe(true);
    expect(own.classList.contains('short-560')).toBe(true);
    Object.defineProperty(body, 'clientWidth', { get: () => 1000 });
    Object.defineProperty(body, 'clientHeight', { get: () => 900 });
    window.dispatchEvent(new Event('resize'));
    expect([...own.classList].sort()).toEqual(['narrow-1000', 'narrow-1100', 'narrow-1180', 'rtl-text']);
  });

  // The panels measure their rows again on a resize, and a skin may size its rows by the step.
  it('runs its step function at once and after each change of the classes, each change announced as a resize', () => {
    let height = 430;
    const body = bodyOf(680, 430);
    Object.defineProperty(body, 'clientHeight', { get: () => height });
    const own = document.createElement('div');
    const seen: string[] = [];
    followPageSize(() => seen.push(own.classList.contains('short-400') ? 'very short' : 'short'), body, own);
    let resizes = 0;
    window.addEventListener('resize', () => resizes++);
    expect(seen).toEqual(['short']);
    height = 280;
    window.dispatchEvent(new Event('resize'));
    expect(seen).toEqual(['short', 'very short']);
    // the window's resize and the one announced for the new step
    expect(resizes).toBe(2);
    window.dispatchEvent(new Event('resize'));
    expect(seen).toEqual(['short', 'very short']);
    expect(resizes).toBe(3);
  });
});
