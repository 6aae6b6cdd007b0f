// The page zoom: steps and limits, what is stored and applied, who hears it, and Ctrl with the wheel.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { limitZoom, nextZoomStep, Zoom, zoomLabel } from '../src/ui/zoom';
import type { Bridge } from '../src/shell/bridge';
import { FakeBridge } from './support/fake_bridge';
import { MemorySettings } from './support/fake_context';

const rootZoom = () => document.documentElement.style.getPropertyValue('zoom');

function zoomWith(stored?: unknown, bridge: Bridge | null = null): { zoom: Zoom; settings: MemorySettings } {
  const settings = new MemorySettings();
  if (stored !== undefined) settings.set('zoom', stored);
  return { zoom: new Zoom(settings, () => bridge), settings };
}

afterEach(() => {
  document.documentElement.style.removeProperty('zoom');
});

describe('zoom factor', () => {
  it('steps up and down from a factor, staying at the ends', () => {
    const cases: [number, 1 | -1, number][] = [
      [1, 1, 1.1], [1.2, 1, 1.25], [3, 1, 3], [0.4, 1, 0.5], [0.33, 1, 0.5],
      [1, -1, 0.9], [1.2, -1, 1.1], [0.25, -1, 0.25], [0.4, -1, 0.33], [3, -1, 2.5],
    ];
    expect(cases.map(([from, direction]) => nextZoomStep(from, direction))).toEqual(cases.map((c) => c[2]));
  });

  it('limits stored factors without moving them onto a step', () => {
    const cases: [unknown, number][] = [[7, 3], [-1, 1], [0, 1], [NaN, 1], [Infinity, 1], ['2', 1], [null, 1], [0.4, 0.4], [0.1, 0.25], [1.2, 1.2]];
    expect(cases.map(([value]) => limitZoom(value))).toEqual(cases.map((c) => c[1]));
    expect([zoomWith(7).zoom.factor, zoomWith(-1).zoom.factor, zoomWith(0.4).zoom.factor]).toEqual([3, 1, 0.4]);
  });

  it('labels a factor as a whole percentage', () => {
    expect([0.33, 0.67, 1.1, 1, 2.5].map(zoomLabel)).toEqual(['33%', '67%', '110%', '100%', '250%']);
  });
});

describe('setZoom in a browser', () => {
  it('stores and scales the root, and removes the property again at 1', async () => {
    const { zoom, settings } = zoomWith();
    await zoom.zoomIn();
    expect([settings.get('zoom', null), rootZoom()]).toEqual([1.1, '1.1']);
    await zoom.setZoom(1.25);
    expect(rootZoom()).toBe('1.25');
    await zoom.zoomReset();
    expect([settings.get('zoom', null), rootZoom(), document.documentElement.getAttribute('style') ?? '']).toEqual([1, '', '']);
  });

  it('tells the listeners and announces a resize even at the limits', async () => {
    const { zoom, settings } = zoomWith(3);
    const heard: number[] = [];
    const stop = zoom.onZoomChange((f) => heard.push(f));
    const resize = vi.fn();
    window.addEventListener('resize', resize);
    await zoom.zoomIn();
    await zoom.setZoom(0.25);
    await zoom.zoomOut();
    stop();
    await zoom.zoomIn();
    window.removeEventListener('resize', resize);
    expect([heard, resize.mock.calls.length, settings.get('zoom', null)]).toEqual([[3, 0.25, 0.25], 4, 0.33]);
  });

  it('applies a stored factor at start, and Ctrl with the wheel zooms: up in, any other way out', async () => {
    const { zoom } = zoomWith(0.4);
    zoom.init();
    await vi.waitFor(() => expect(rootZoom()).toBe('0.4'));
    const wheel = (init: WheelEventInit) => {
      const event = new WheelEvent('wheel', { cancelable: true, ...init });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const steps: [WheelEventInit, boolean, number][] = [
      [{ ctrlKey: true, deltaY: -100 }, true, 0.5],
      [{ ctrlKey: true, deltaX: 120 }, true, 0.33],
      [{ ctrlKey: true, deltaY: 100 }, true, 0.25],
      [{ deltaY: -100 }, false, 0.25],
    ];
    for (const [init, cancelled, factor] of steps) {
      expect(wheel(init)).toBe(cancelled);
      await vi.waitFor(() => expect(zoom.factor).toBe(factor));
    }
  });
});

describe('setZoom in the desktop window', () => {
  it("sets the web view's zoom and leaves the root unscaled", async () => {
    const bridge = new FakeBridge();
    const { zoom } = zoomWith(undefined, bridge);
    document.documentElement.style.setProperty('zoom', '2');
    await zoom.setZoom(1.5);
    expect([bridge.zoom, rootZoom()]).toEqual([1.5, '']);
  });

  it('scales the root when the web view refuses', async () => {
    const bridge = new FakeBridge();
    bridge.setZoom = () => Promise.reject(new Error('not allowed'));
    const { zoom } = zoomWith(undefined, bridge);
    await zoom.setZoom(1.75);
    expect(rootZoom()).toBe('1.75');
  });
});
