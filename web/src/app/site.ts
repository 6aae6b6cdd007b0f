// The product's web site and opening web addresses outside the page. The address is a build setting
// (QV_SITE_URL when the page is built); without one the about box has no site button and the command
// table no `website` row.

import { callFs, isDesktop } from '../fs/core_calls';

export const siteUrl: string = import.meta.env.QV_SITE_URL ?? '';

// What the about box's button shows under its text.
export function siteHost(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

// The desktop hands the address to the system's default browser; a browser opens a new tab.
export async function openUrl(url: string): Promise<void> {
  if (isDesktop()) await callFs('sys_open_url', { url });
  else window.open(url, '_blank', 'noopener');
}
