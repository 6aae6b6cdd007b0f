import type { Skin } from '../skin';

export const cartoon: Skin = {
  id: 'cartoon',
  name: 'Cartoon',
  dark: false,
  vars: {
    bg: '#FFE45C', 'bg-alt': '#FFEB85', panel: '#FFFFFF', 'panel-alt': '#FFF6CC', fg: '#1A1A1A',
    'fg-dim': '#4A4A4A', accent: '#FF4FA0', 'accent-soft': '#D8006A', 'accent-hover': '#FF73B5',
    'accent-fg': '#1A1A1A', cursor: '#FF7DB9', 'cursor-fg': '#1A1A1A', 'cursor-off': 'rgba(255,79,160,.18)',
    marked: '#C4006A', dir: '#1B49D0', border: '#1A1A1A', header: '#FFD23F', status: '#FFD23F',
    dialog: '#FFFFFF', danger: '#CB021A', ok: '#0A8A3A', track: '#FFC66A', shadow: '5px 5px 0 #1A1A1A',
    glow: 'transparent', 'glow-soft': 'transparent',
    'app-bg': 'radial-gradient(circle at 20% 10%, #FFF1A0 0 12%, transparent 40%), #FFE45C',
    'icon-dir': '#1B49D0', 'icon-arc': '#E86A00', 'icon-img': '#8E2BD6', 'icon-code': '#0A8A3A',
    'icon-media': '#E0006E', 'icon-file': '#4A4A4A', 'row-h': '30px', gap: '12px', radius: '18px',
    'radius-sm': '12px',
  },
  css: `
    .panel, .fn, .cmdline, .dialog, .btn, .menu-drop, .toast, .tb-btn, .jobwin { border: 3px solid #1A1A1A; }
    .panel, .dialog, .menu-drop, .toast, .jobwin { box-shadow: 5px 5px 0 #1A1A1A; }
    .panel.active { border-color: #1A1A1A; box-shadow: 6px 6px 0 #FF4FA0; }
    .btn, .fn, .tb-btn { box-shadow: 3px 3px 0 #1A1A1A; transition: transform .12s; }
    .btn:hover, .fn:hover, .tb-btn:hover { transform: rotate(-2deg); }
    .row.dir .nm { font-weight: 700; }
    .brand { color: #DD448A; font-size: 18px; text-shadow: 2px 2px 0 #1A1A1A; }
    .panel:not(.active) .hdr .drive { background: #1A1A1A; color: #FFFFFF; }
    .panel.active .row.cur .nm, .panel.active .row.cur .c { color: var(--cursor-fg); }
    .row .c-size, .row .c-date, .status { font-family: var(--font-mono), var(--font-fallback); }
    /* the rows of a very short page, inside its thick borders; important over the root's own value */
    .short-400 { --row-h: 27px !important; }
  `,
};

export const highvis: Skin = {
  id: 'highvis',
  name: 'High Visibility (large text)',
  dark: true,
  vars: {
    bg: '#000000', 'bg-alt': '#0A0A0A', panel: '#000000', 'panel-alt': '#141414', fg: '#FFFFFF',
    'fg-dim': '#D6D6D6', accent: '#FFE600', 'accent-soft': '#FFF27A', 'accent-hover': '#FFF06B',
    'accent-fg': '#000000', cursor: '#FFE600', 'cursor-fg': '#000000', 'cursor-off': 'rgba(255,255,255,.18)',
    marked: '#FFE600', dir: '#66E5FF', border: '#FFFFFF', header: '#000000', status: '#000000',
    dialog: '#000000', danger: '#FF7B7B', ok: '#5CFF9D', track: '#333333', shadow: '0 0 0 2px #FFFFFF',
    glow: 'transparent', 'glow-soft': 'transparent', 'icon-dir': '#66E5FF', 'icon-arc': '#FFB347',
    'icon-img': '#E0A8FF', 'icon-code': '#5CFF9D', 'icon-media': '#FF7B7B', 'icon-file': '#FFFFFF',
    'row-h': '36px', gap: '10px', radius: '6px', 'radius-sm': '4px',
  },
  css: `
    .panel, .dialog, .btn, .input, .tb-btn, .fn, .cmdline, .menu-drop, .toast, .jobwin { border-width: 2px; }
    .panel.active { border-color: #FFE600; box-shadow: 0 0 0 3px #FFE600; }
    .row .nm { font-weight: 600; }
    .panel.active .row.cur, .panel.active .row.cur .nm, .panel.active .row.cur .c { color: #000000; font-weight: 700; }
    .ico, .ico svg { width: 22px; height: 22px; }
    .fn b, .mi-keys, .keys { font-size: 15px; }
    :focus-visible { outline: 3px solid #00E5FF !important; outline-offset: 2px; }
    .muted, .skin-label, .status, .cols { color: #D6D6D6; }
    .hdr .drive { background: #FFFFFF; color: #000000; }
    .panel.active .hdr .drive { background: #FFE600; color: #000000; }
    .cols, .row { grid-template-columns: minmax(0, 1fr) 110px 210px; }
    .narrow-1100 .cols, .narrow-1100 .row { grid-template-columns: minmax(0, 1fr) 110px; }
    .narrow-1100 .c-date { display: none; }
    .narrow-560 .cols, .narrow-560 .row { grid-template-columns: minmax(0, 1fr); }
    .narrow-560 .c-size { display: none; }
    /* the rows of a very short page: the large text still fits them; important over the root's own value */
    .short-400 { --row-h: 30px !important; }
  `,
};

export const western: Skin = {
  id: 'western',
  name: 'Wild West',
  dark: false,
  vars: {
    bg: '#E9D3A4', 'bg-alt': '#E0C891', panel: '#F4E6C6', 'panel-alt': '#EBD8AE', fg: '#3B2412',
    'fg-dim': '#654327', accent: '#8B3A1A', 'accent-soft': '#9B441F', 'accent-hover': '#7D3417',
    'accent-fg': '#FFF3DC', cursor: 'rgba(139,58,26,.24)', 'cursor-fg': '#241206',
    'cursor-off': 'rgba(139,58,26,.1)', marked: '#A8180C', dir: '#7A2E0E', border: 'rgba(90,50,20,.35)',
    header: 'rgba(214,184,128,.85)', status: 'rgba(214,184,128,.85)', dialog: '#F7EBD0', danger: '#AE2336',
    ok: '#0E7F52', track: '#D6B488', shadow: '0 24px 60px rgba(41,25,13,.2)', glow: 'rgba(139,58,26,.3)',
    'glow-soft': 'rgba(111,46,21,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(255,240,200,.5), transparent 60%), linear-gradient(180deg, #E1C58D 0%, #E9D3A4 100%)',
    'icon-dir': '#8B3A1A', 'icon-arc': '#A0661A', 'icon-img': '#6E4A8C', 'icon-code': '#3F6B2A',
    'icon-media': '#A8180C', 'icon-file': '#6B4A2E', 'row-h': '28px', radius: '4px', 'radius-sm': '3px',
  },
  css: `
    .topbar { margin: calc(-1 * var(--gap)) calc(-1 * var(--gap)) 0; padding: 6px var(--gap); color: #FBEBD0; background: repeating-linear-gradient(180deg, #6B3E1F 0 5px, #76452A 5px 9px, #643819 9px 14px); }
    .topbar .skin-label { color: #F0D9B0; }
    .brand { font-family: 'Rye', var(--font-ui); font-weight: 400; letter-spacing: .12em; text-transform: uppercase; }
    .panel { border: 3px double rgba(90,50,20,.55); }
    .panel.active { border-color: #8B3A1A; }
    .dlg-title { font-variant: small-caps; letter-spacing: .04em; }
    .fn b { color: #8B3A1A; }
    .menu-name { color: #FBEBD0; }
  `,
};

export const eightBit: Skin = {
  id: '8bit',
  name: '8-Bit Game',
  dark: true,
  vars: {
    bg: '#1D1D3A', 'bg-alt': '#24244A', panel: '#0000BC', 'panel-alt': '#0C0CC8', fg: '#FCFCFC',
    'fg-dim': '#C4C4D8', accent: '#F83800', 'accent-soft': '#FCA044', 'accent-hover': '#FCA044',
    'accent-fg': '#000000', cursor: '#3CBCFC', 'cursor-fg': '#000000', 'cursor-off': 'rgba(60,188,252,.25)',
    marked: '#F8B800', dir: '#FCE0A8', border: '#FCFCFC', header: '#000080', status: '#000080',
    dialog: '#000070', danger: '#FF8375', ok: '#58D854', track: '#000000', shadow: '4px 4px 0 #000000',
    glow: 'transparent', 'glow-soft': 'transparent', 'icon-dir': '#FCE0A8', 'icon-arc': '#FCA044',
    'icon-img': '#F878F8', 'icon-code': '#58D854', 'icon-media': '#F87858', 'icon-file': '#BCBCBC',
    'row-h': '26px', gap: '8px', radius: '0px', 'radius-sm': '0px',
  },
  css: `
    .ico svg, img { image-rendering: pixelated; }
    .panel, .dialog, .fn, .cmdline, .btn, .menu-drop, .toast, .input, .tb-btn, .jobwin { border: 3px solid #FCFCFC; border-radius: 0; box-shadow: 4px 4px 0 #000000; }
    .panel.active { border-color: #F8B800; box-shadow: 4px 4px 0 #F83800; }
    .brand, .dlg-title { text-transform: uppercase; }
    .dlg-title { background: #0000BC; }
    .btn.primary { background: #F83800; border-color: #FCFCFC; color: #000000; }
    .btn:hover, .fn:hover, .tb-btn:hover { background: #FCA044; color: #000000; }
    .bar, .bar-fill { border-radius: 0; }
    .bar-fill { background: repeating-linear-gradient(90deg, #58D854 0 6px, #00A800 6px 12px); box-shadow: none; }
    .bar-fill.thin { background: repeating-linear-gradient(90deg, #F8B800 0 6px, #AC7C00 6px 12px); }
    .panel.active .row.cur .nm::before { content: '\\25B6\\20'; }
    .panel.active .row.cur .nm, .panel.active .row.cur .c { color: var(--cursor-fg); }
  `,
};
