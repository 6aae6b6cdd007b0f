import { defineConfig } from 'vite';
import { skinFonts } from './vite/skin_fonts';

// Relative addresses, so the same dist works embedded in the program and from any folder of a server.
export default defineConfig({
  base: './',
  plugins: [skinFonts()],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    target: 'es2022',
  },
  server: { port: 5173, strictPort: true },
});
