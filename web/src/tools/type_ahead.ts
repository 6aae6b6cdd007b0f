// Type-ahead mode (Ctrl+S): while it is on, typed characters search the active panel's names instead
// of going to the command line. The text itself belongs to each panel tab.

import type { PanelView } from '../panels/panel_view';
import { quickChar, quickClear } from '../panels/tab_cursor';

export class TypeAhead {
  quickMode = false;

  // false when the mode is off and the character is for someone else
  type(panel: PanelView, c: string): boolean {
    if (!this.quickMode) return false;
    panel.change((tab) => quickChar(tab, c));
    return true;
  }

  toggle(panel: PanelView): void {
    this.quickMode = !this.quickMode;
    if (!this.quickMode) panel.change(quickClear);
  }

  endQuick(panel: PanelView): void {
    this.quickMode = false;
    panel.change(quickClear);
  }
}
