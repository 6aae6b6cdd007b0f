// Key presses as the browser delivers them: a keydown that bubbles from the focused element.

export interface KeyMods {
  code?: string; // the key's place, as on a US layout
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  repeat?: boolean; // the auto-repeat of a key held down
  at?: number; // when the press began, on the clock of performance.now()
}

export function press(key: string, mods: KeyMods = {}, target: Element | null = document.activeElement): KeyboardEvent {
  const { at, ...init } = mods;
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  if (at !== undefined) Object.defineProperty(event, 'timeStamp', { value: at });
  (target ?? document.body).dispatchEvent(event);
  return event;
}

// The page's root element, which takes the focus back when nothing better is left.
export function resetPage(): HTMLElement {
  document.body.replaceChildren();
  const app = document.createElement('div');
  app.id = 'app';
  app.tabIndex = -1;
  document.body.append(app);
  return app;
}
