// The page's bootstrap: the application object on #app, or the reason it could not start.

import { errorText } from '../ui/errors';
import { App } from './app';

export function startFailed(root: HTMLElement, error: unknown): void {
  root.replaceChildren(document.createTextNode('Quorvastile failed to start: ' + errorText(error)));
  console.error(error);
}

export function startApp(root: HTMLElement): Promise<void> {
  return new App(root).start().catch((error: unknown) => startFailed(root, error));
}
