// Timer promises. Long loops await yieldToEventLoop so that the page can handle events and repaint.

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function yieldToEventLoop(): Promise<void> {
  return sleep(0);
}
