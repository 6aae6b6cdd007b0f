// Build settings that Vite puts into the page (see vite.config.ts).
interface ImportMetaEnv {
  readonly QV_SITE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
