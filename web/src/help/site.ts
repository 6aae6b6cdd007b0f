// The product's web site. The address is a build setting (QV_SITE_URL when the page is built); without
// one the about box has no site button and the command table no `website` row.

export const siteUrl: string = import.meta.env.QV_SITE_URL ?? '';

// What the about box's button shows under its text.
export function siteHost(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}
