// The built page from a plain static server under /app/, as an ordinary web host gives it: no shell.
import { readFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize } from 'node:path';

const dist = join(__dirname, '..', 'dist');
const types: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// `holdFirst` names a path whose first request is answered only once `release` is called.
export async function serveDist(holdFirst?: string): Promise<{ server: Server; origin: string; release: () => void }> {
  let release = () => {};
  let held: Promise<void> | null = holdFirst === undefined ? null : new Promise<void>((resolve) => (release = resolve));
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    if (!path.startsWith('/app/')) return res.writeHead(404).end();
    if (held && path === holdFirst) {
      const waiting = held;
      held = null;
      await waiting;
    }
    const file = normalize(join(dist, path.slice(5) || 'index.html'));
    try {
      const body = await readFile(file.startsWith(dist) ? file : join(dist, 'missing'));
      res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, release: () => release() };
}
