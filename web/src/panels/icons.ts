// File-type icons of the panel rows: a line drawing and a class that takes its colour from the skin.
// The drawings are the page's own constant markup.

const ARCHIVE = new Set(['zip', 'jar', 'cbz', 'epub', 'apk', 'xpi', 'war', 'dvx', 'rar', '7z', 'tar', 'gz', 'bz2', 'xz', 'zst', 'iso']);
const IMAGE = new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'avif', 'ico', 'tif', 'tiff']);
const MEDIA = new Set(['mp3', 'wav', 'ogg', 'flac', 'm4a', 'aac', 'mp4', 'webm', 'mkv', 'mov', 'avi', 'opus']);
const CODE = new Set([
  'js', 'ts', 'tsx', 'jsx', 'json', 'html', 'css', 'scss', 'py', 'rb', 'go', 'rs', 'c', 'h', 'cpp', 'hpp', 'java', 'kt', 'sh',
  'bat', 'ps1', 'php', 'sql', 'xml', 'yml', 'yaml', 'toml', 'md', 'txt', 'ini', 'cfg', 'log', 'csv', 'tsv', 'vue', 'svelte', 'lua',
]);

function svg(shapes: string): string {
  return (
    '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" fill="none" stroke="currentColor" ' +
    'stroke-width="1.3" stroke-linejoin="round" stroke-linecap="round">' + shapes + '</svg>'
  );
}

const DRAWINGS = {
  'i-up': svg('<path d="M8 13V3M4 7l4-4 4 4"/>'),
  'i-dir': svg('<path d="M1.5 4.5a1 1 0 0 1 1-1h3.5l1.5 1.5h6a1 1 0 0 1 1 1v6.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1z" fill="currentColor" fill-opacity=".22"/>'),
  'i-arc': svg('<rect x="2.5" y="1.5" width="11" height="13" rx="1.5" fill="currentColor" fill-opacity=".2"/><path d="M8 1.5v7M6.8 4h2.4M6.8 6.5h2.4"/><rect x="6.8" y="8.5" width="2.4" height="2.5" rx=".6"/>'),
  'i-img': svg('<rect x="1.5" y="2.5" width="13" height="11" rx="1.5" fill="currentColor" fill-opacity=".18"/><circle cx="5.5" cy="6" r="1.3"/><path d="M2 12l4-3.5 3 2.5 2-1.5 3.5 2.5"/>'),
  'i-media': svg('<rect x="1.5" y="2.5" width="13" height="11" rx="1.5" fill="currentColor" fill-opacity=".18"/><path d="M6.5 5.5v5l4-2.5z" fill="currentColor"/>'),
  'i-code': svg('<path d="M5.5 4L2 8l3.5 4M10.5 4L14 8l-3.5 4"/>'),
  'i-file': svg('<path d="M3.5 1.5h6l3 3v10h-9z" fill="currentColor" fill-opacity=".14"/><path d="M9.5 1.5v3h3"/>'),
} as const;

export type IconClass = keyof typeof DRAWINGS;

// A symbolic link: a small bent arrow at the icon's lower right corner, in the dim text colour.
const LINK_MARK =
  '<svg class="lnk-mark" viewBox="0 0 8 8" width="8" height="8" aria-hidden="true" fill="none" stroke="currentColor" ' +
  'stroke-width="1.2" stroke-linejoin="round" stroke-linecap="round"><path d="M1.5 7V4.5a2 2 0 0 1 2-2h3M5 1l1.5 1.5L5 4"/></svg>';

// The first rule that applies wins; a folder never gets an icon by its extension. A link keeps the icon
// of what it leads to and carries the link mark.
export function fileIcon(isDir: boolean, ext: string, isUp = false, link = false): { html: string; cls: IconClass } {
  const cls: IconClass = isUp ? 'i-up'
    : isDir ? 'i-dir'
    : ARCHIVE.has(ext) ? 'i-arc'
    : IMAGE.has(ext) ? 'i-img'
    : MEDIA.has(ext) ? 'i-media'
    : CODE.has(ext) ? 'i-code'
    : 'i-file';
  return { html: link ? DRAWINGS[cls] + LINK_MARK : DRAWINGS[cls], cls };
}
