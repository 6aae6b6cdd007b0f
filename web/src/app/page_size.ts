// How wide and how high the page is in its own pixels, as classes on the root element that the style
// sheet's narrow and short layouts follow: "narrow-820" while the page is at most 820 pixels wide,
// "short-400" while it is at most 400 high. Media queries measure the window, which a browser does not
// shrink when the page is scaled by the root's zoom property, and container queries measure unzoomed
// pixels where the web view zooms; the body's own size is the page's in both.

export const narrowSteps: readonly number[] = [1180, 1100, 1000, 860, 820, 760, 560, 400];
export const shortSteps: readonly number[] = [800, 640, 560, 400];

const STEP_CLASS = /^(narrow|short)-\d+$/;

export function pageSizeClasses(width: number, height: number): string[] {
  return [
    ...narrowSteps.filter((step) => width <= step).map((step) => `narrow-${step}`),
    ...shortSteps.filter((step) => height <= step).map((step) => `short-${step}`),
  ];
}

// Whether the classes changed. A body not laid out (no size at all) is of no size step yet.
function apply(root: HTMLElement, width: number, height: number): boolean {
  const wanted = new Set(width === 0 && height === 0 ? [] : pageSizeClasses(width, height));
  let changed = false;
  for (const cls of [...root.classList]) {
    if (STEP_CLASS.test(cls) && !wanted.has(cls)) {
      root.classList.remove(cls);
      changed = true;
    }
  }
  for (const cls of wanted) {
    if (!root.classList.contains(cls)) {
      root.classList.add(cls);
      changed = true;
    }
  }
  return changed;
}

// Sets the classes now and again whenever the body's size changes: a window resized, or zoomed. `onStep`
// runs now and after every change of the classes. A change is also announced as a window resize, since a
// skin may size the panels' rows by the step and the panels measure their rows on a resize.
export function followPageSize(
  onStep: () => void = () => {},
  body: HTMLElement = document.body,
  root: HTMLElement = document.documentElement,
): void {
  apply(root, body.clientWidth, body.clientHeight);
  onStep();
  const follow = () => {
    if (!apply(root, body.clientWidth, body.clientHeight)) return;
    onStep();
    window.dispatchEvent(new Event('resize'));
  };
  if (typeof ResizeObserver === 'undefined') {
    window.addEventListener('resize', follow);
    return;
  }
  // seen after layout and before the frame is painted, so the page never shows a layout of the wrong size
  new ResizeObserver(follow).observe(body);
}
