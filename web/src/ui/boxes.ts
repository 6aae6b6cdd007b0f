// Ready-made dialogs on showDialog: message, confirmation and button choice.
// Callers pass texts already translated.

import { createEl } from './dom';
import { showDialog, type DialogButton } from './dialog';
import { translateText } from './translate';

function messageEl(texts: string | readonly string[]): HTMLElement {
  const list = typeof texts === 'string' ? [texts] : texts;
  return createEl('div', { cls: 'msg' }, list.map((text) => createEl('p', { text })));
}

export function messageBox(
  title: string,
  content: HTMLElement | string | readonly string[],
  label = translateText('OK'),
): Promise<true | null> {
  const body = content instanceof HTMLElement ? content : messageEl(content);
  return showDialog(title, body, { cls: 'wide-ish', buttons: [{ label, value: true as const, primary: true }] });
}

export async function confirmBox(
  title: string,
  texts: string | readonly string[],
  label = translateText('OK'),
  danger = false,
): Promise<boolean> {
  const answer = await showDialog(title, messageEl(texts), {
    buttons: [
      { label, value: true, primary: true, danger },
      { label: translateText('Cancel'), value: null },
    ],
  });
  return answer === true;
}

export function buttonBox<T>(
  title: string,
  content: string | HTMLElement,
  buttons: readonly DialogButton<T>[],
): Promise<T | null> {
  const body = typeof content === 'string' ? messageEl(content) : content;
  return showDialog(title, body, { buttons });
}
