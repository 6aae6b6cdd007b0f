import { defineConfig } from 'vite';
import { skinFonts } from './vite/skin_fonts';

// Relative addresses, so the same dist works embedded in the program and from any folder of a server.
export default defineConfig({
  base: './',
  // QV_SITE_URL: the about box's web site, a build setting (empty: no site button).
  envPrefix: ['VITE_', 'QV_SITE_URL'],
  plugins: [skinFonts()],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    target: 'es2022',
  },
  server: { port: 5173, strictPort: true },
});
