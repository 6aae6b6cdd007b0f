// Pipe tables of the guide's Markdown: rows of cells split at unescaped "|", a head row when the
// second row is a separator row.

import { renderInline } from './markdown_inline';

const SEPARATOR_CELL = /^:?-{2,}:?$/;

export function isTableLine(line: string): boolean {
  return line.trim().startsWith('|');
}

// "\|" is a "|" inside a cell; a "|" closing the row is dropped only when it is not escaped.
export function tableCells(line: string): string[] {
  let row = line.trim().slice(1);
  if (row.endsWith('|') && !row.endsWith('\\|')) row = row.slice(0, -1);
  return row.split(/(?<!\\)\|/).map((cell) => cell.trim().replaceAll('\\|', '|'));
}

function rowMarkup(cells: readonly string[], tag: 'th' | 'td'): string {
  return `<tr>${cells.map((cell) => `<${tag}>${renderInline(cell)}</${tag}>`).join('')}</tr>`;
}

export function renderTable(lines: readonly string[]): string {
  const rows = lines.map(tableCells);
  const hasHead = rows.length >= 2 && rows[1].every((cell) => SEPARATOR_CELL.test(cell));
  const head = hasHead ? rows[0] : null;
  const body = hasHead ? rows.slice(2) : rows;
  const headMarkup = head && head.some((cell) => cell !== '') ? `<thead>${rowMarkup(head, 'th')}</thead>` : '';
  return `<div class="table-wrap"><table>${headMarkup}<tbody>${body.map((cells) => rowMarkup(cells, 'td')).join('')}</tbody></table></div>`;
}
