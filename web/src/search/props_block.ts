// The preformatted block in which properties and checksums are shown; every line is set as text.

import { createEl } from '../ui/dom';

export function propsBlock(lines: readonly string[]): HTMLElement {
  return createEl('pre', { cls: 'props', text: lines.join('\n') });
}
