// Key presses as the browser delivers them: a keydown that bubbles from the focused element.

export interface KeyMods {
  code?: string; // the key's place, as on a US layout
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
}

export function press(key: string, mods: KeyMods = {}, target: Element | null = document.activeElement): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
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
