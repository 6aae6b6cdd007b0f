// Whether the panels list hidden entries: one switch for both panels, stored as "showHidden".

import type { Settings } from '../ui/settings';

export class HiddenFiles {
  private listed: boolean;

  constructor(private readonly settings: Settings) {
    this.listed = settings.get<boolean>('showHidden', false) === true;
  }

  get shown(): boolean {
    return this.listed;
  }

  // Returns the new state; the caller re-lists the panels.
  toggle(): boolean {
    this.listed = !this.listed;
    this.settings.set('showHidden', this.listed);
    return this.listed;
  }
}
