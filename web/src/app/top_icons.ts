// Line icons of the top bar and the about box: page-owned constant markup.

function icon(size: number, shapes: string): string {
  return (
    `<svg viewBox="0 0 24 24" width="${size}" height="${size}" aria-hidden="true" fill="none" stroke="currentColor" ` +
    `stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`
  );
}

export const infoIcon = icon(18, '<circle cx="12" cy="12" r="9"/><path d="M12 11v6"/><circle cx="12" cy="7.5" r=".6" fill="currentColor"/>');
