// Small flag drawings of the ten languages for the language picker and the top bar: page-owned SVG
// markup on a 30 x 20 canvas, shown at 21 x 14 and stretched.

function svg(inner: string): string {
  return (
    '<svg class="flag" viewBox="0 0 30 20" width="21" height="14" preserveAspectRatio="none" ' +
    `aria-hidden="true" xmlns="http://www.w3.org/2000/svg">${inner}</svg>`
  );
}

function field(colour: string): string {
  return `<rect width="30" height="20" fill="${colour}"/>`;
}

// Each stripe is drawn 0.05 taller than its share so that no seam shows between neighbours.
// Coordinates with at most three decimals keep the markup short.
function num(value: number): string {
  return String(Math.round(value * 1000) / 1000);
}

function horizontalStripes(colours: readonly string[], weights: readonly number[] = colours.map(() => 1)): string {
  const sum = weights.reduce((a, b) => a + b, 0);
  let y = 0;
  return colours
    .map((colour, i) => {
      const height = (20 * weights[i]) / sum;
      const stripe = `<rect x="0" y="${num(y)}" width="30" height="${num(height + 0.05)}" fill="${colour}"/>`;
      y += height;
      return stripe;
    })
    .join('');
}

function verticalStripes(colours: readonly [string, string, string]): string {
  return colours.map((colour, i) => `<rect x="${i * 10}" y="0" width="10.05" height="20" fill="${colour}"/>`).join('');
}

// Ten corners, alternately on the outer radius and at 0.4 of it, the first straight up.
function star(cx: number, cy: number, radius: number, colour: string): string {
  const points: string[] = [];
  for (let i = 0; i < 10; i++) {
    const r = i % 2 === 0 ? radius : radius * 0.4;
    const angle = (i * 36 * Math.PI) / 180;
    points.push(`${(cx + r * Math.sin(angle)).toFixed(2)},${(cy - r * Math.cos(angle)).toFixed(2)}`);
  }
  return `<polygon points="${points.join(' ')}" fill="${colour}"/>`;
}

const UNION_RED = '#C8102E';

export const languageFlags: Readonly<Record<string, string>> = {
  en: svg(
    field('#012169') +
      `<path d="M0,0 L30,20 M30,0 L0,20" stroke="#FFFFFF" stroke-width="4"/>` +
      `<path d="M0,0 L30,20 M30,0 L0,20" stroke="${UNION_RED}" stroke-width="1.6"/>` +
      `<path d="M15,0 V20 M0,10 H30" stroke="#FFFFFF" stroke-width="6"/>` +
      `<path d="M15,0 V20 M0,10 H30" stroke="${UNION_RED}" stroke-width="3.4"/>`,
  ),
  zh: svg(
    field('#DE2910') +
      star(6, 6, 3.6, '#FFDE00') +
      star(11.5, 2.6, 1.1, '#FFDE00') +
      star(13.4, 5, 1.1, '#FFDE00') +
      star(13.4, 8.2, 1.1, '#FFDE00') +
      star(11.5, 10.4, 1.1, '#FFDE00'),
  ),
  hi: svg(
    horizontalStripes(['#FF9933', '#FFFFFF', '#138808']) +
      '<circle cx="15" cy="10" r="2.6" fill="none" stroke="#000080" stroke-width="0.9"/>',
  ),
  es: svg(horizontalStripes(['#AA151B', '#F1BF00', '#AA151B'], [1, 2, 1])),
  fr: svg(verticalStripes(['#0055A4', '#FFFFFF', '#EF4135'])),
  ar: svg(
    field('#006C35') +
      '<path d="M7,7.2 H23 M9,13.2 H21.6" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round"/>',
  ),
  bn: svg(field('#006A4E') + '<circle cx="13.5" cy="10" r="6" fill="#F42A41"/>'),
  pt: svg(
    field('#009C3B') +
      '<polygon points="2.4,10 15,2 27.6,10 15,18" fill="#FFDF00"/>' +
      '<circle cx="15" cy="10" r="4.4" fill="#002776"/>',
  ),
  ru: svg(horizontalStripes(['#FFFFFF', '#0039A6', '#D52B1E'])),
  id: svg(horizontalStripes(['#CE1126', '#FFFFFF'])),
};
