// Line icons of the top bar and the about box: page-owned constant markup on a 24-unit grid, drawn in
// the current text colour and hidden from assistive technology.

function icon(size: number, shapes: string): string {
  return (
    `<svg viewBox="0 0 24 24" width="${size}" height="${size}" aria-hidden="true" fill="none" stroke="currentColor" ` +
    `stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`
  );
}

const tint = (opacity: number) => `fill="currentColor" fill-opacity="${opacity}"`;

export const topBarIcons = {
  // the about button
  info: icon(18, '<circle cx="12" cy="12" r="9"/><path d="M12 11v6"/><circle cx="12" cy="7.5" r=".6" fill="currentColor"/>'),
  // the theme button while the skin is dark
  sun: icon(
    18,
    `<circle cx="12" cy="12" r="4.2" ${tint(0.25)}/>` +
      '<path d="M12 2.5v2.2M12 19.3v2.2M2.5 12h2.2M19.3 12h2.2M5.3 5.3l1.6 1.6M17.1 17.1l1.6 1.6M5.3 18.7l1.6-1.6M17.1 6.9l1.6-1.6"/>',
  ),
  // the theme button while the skin is bright
  moon: icon(18, `<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a7 7 0 0 0 10.5 10.5z" ${tint(0.2)}/>`),
  // the guide button
  book: icon(
    18,
    `<path d="M12 6.5C10 5 7 4.5 3.5 5v13c3.5-.5 6.5 0 8.5 1.5z" ${tint(0.22)}/>` +
      `<path d="M12 6.5c2-1.5 5-2 8.5-1.5v13c-3.5-.5-6.5 0-8.5 1.5z" ${tint(0.22)}/>`,
  ),
  // the web-site button of the about box
  earth: icon(16, '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c-3.2 3-3.2 15 0 18M12 3c3.2 3 3.2 15 0 18"/>'),
} as const;
