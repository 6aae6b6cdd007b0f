// Timer promises. Long loops await yieldToEventLoop so that the page can handle events and repaint.

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function yieldToEventLoop(): Promise<void> {
  return sleep(0);
}

// A yield for a loop of many short steps: it yields once the page has run `budget` ms since its last yield,
// so that the page answers events without paying a timer for every step.
export function pacedYield(budget = 25): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < budget) return;
    await yieldToEventLoop();
    since = performance.now();
  };
}
