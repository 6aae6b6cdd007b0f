// The page's bootstrap: the application object on #app, or the reason it could not start.

import { App } from './app';

export function startFailed(root: HTMLElement, error: unknown): void {
  const message = error instanceof Error ? error.message : String(error);
  root.replaceChildren(document.createTextNode('Quorvastile failed to start: ' + message));
  console.error(error);
}

export function startApp(root: HTMLElement): Promise<void> {
  return new App(root).start().catch((error: unknown) => startFailed(root, error));
}
