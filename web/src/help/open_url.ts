// Web addresses leave the page: on the desktop the core hands them to the system's default browser,
// in a browser they open in a new tab that cannot reach back into this page.

import { callFs, isDesktop } from '../fs/core_calls';

export async function openUrl(url: string): Promise<void> {
  if (isDesktop()) {
    await callFs('sys_open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener');
}
