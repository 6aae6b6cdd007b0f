import type { Skin } from '../skin';

// Text on the accent is dark in both: white on this blue is too faint to read in a button.
export const talvern: Skin = {
  id: 'talvern',
  name: 'Talvern Blue (default)',
  dark: true,
  vars: {
    bg: '#04091C', 'bg-alt': '#071331', panel: '#08142F', 'panel-alt': '#0C1C42', fg: '#EAF4FF', 'fg-dim': '#8FA9CC',
    accent: '#1E9BFF', 'accent-soft': '#5FC4FF', 'accent-hover': '#3AACFF', 'accent-fg': '#021024',
    cursor: 'rgba(30,155,255,.30)', 'cursor-fg': '#FFFFFF', 'cursor-off': 'rgba(95,196,255,.10)', marked: '#FFD166',
    dir: '#9FD8FF', border: 'rgba(95,196,255,.18)', header: 'rgba(4,9,28,.55)', status: 'rgba(4,9,28,.55)',
    dialog: '#0B1A3E', danger: '#FF6B7A', ok: '#3DDC97', track: '#122244',
    shadow: '0 24px 70px rgba(0,0,0,.65), 0 0 40px rgba(30,155,255,.10)',
    glow: 'rgba(30,155,255,.55)', 'glow-soft': 'rgba(95,196,255,.22)',
    'app-bg':
      'radial-gradient(1200px 600px at 50% -10%, rgba(95,196,255,.16), transparent 60%), linear-gradient(180deg, #102658 0%, #04091C 100%)',
    'panel-bg': 'linear-gradient(180deg, #0E224E 0%, #050C24 100%)',
    'dialog-bg': 'linear-gradient(180deg, #0E224E 0%, #050C24 100%)',
    'icon-dir': '#5FC4FF', 'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#8FA9CC', radius: '14px', 'radius-sm': '9px',
  },
};

export const talvernLight: Skin = {
  id: 'talvern-light',
  name: 'Talvern Bright',
  dark: false,
  vars: {
    bg: '#EEF5FF', 'bg-alt': '#E3EEFC', panel: '#FFFFFF', 'panel-alt': '#F2F7FF', fg: '#081733', 'fg-dim': '#3F5A80',
    accent: '#1E9BFF', 'accent-soft': '#1271C5', 'accent-hover': '#3AACFF', 'accent-fg': '#04122B',
    cursor: 'rgba(30,155,255,.20)', 'cursor-fg': '#04122B', 'cursor-off': 'rgba(30,155,255,.08)', marked: '#C2410C',
    dir: '#0B5CAD', border: 'rgba(30,120,220,.22)', header: 'rgba(225,238,255,.85)', status: 'rgba(225,238,255,.85)',
    dialog: '#FFFFFF', danger: '#D52139', ok: '#12A870', track: '#D6E6FA',
    shadow: '0 24px 60px rgba(20,60,120,.22), 0 0 30px rgba(30,155,255,.10)',
    glow: 'rgba(30,155,255,.35)', 'glow-soft': 'rgba(30,155,255,.16)',
    'app-bg':
      'radial-gradient(1200px 600px at 50% -10%, rgba(95,196,255,.35), transparent 60%), linear-gradient(180deg, #DCEBFF 0%, #F6FAFF 100%)',
    'panel-bg': 'linear-gradient(180deg, #FFFFFF 0%, #F3F8FF 100%)',
    'dialog-bg': 'linear-gradient(180deg, #FFFFFF 0%, #F0F6FF 100%)',
    'icon-dir': '#1E9BFF', 'icon-arc': '#D9822B', 'icon-img': '#8B5CF6', 'icon-code': '#0F9D6B', 'icon-media': '#E0344B',
    'icon-file': '#5B7398', radius: '14px', 'radius-sm': '9px',
  },
};
