// Starting the built quorvastile-serve for the page tools in this folder.

import { spawn } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const server = join(process.env.QV_BUILD_DIR ?? join(repo, 'build'), 'src', 'shell', 'quorvastile-serve');

// The server on `home` with `env` added; `address` resolves to its one-time launch address.
export function startServer(home, env = {}) {
  const child = spawn(server, [], { env: { ...process.env, HOME: home, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
  const address = new Promise((found, failed) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(out);
      if (match) found(match[0]);
    });
    child.on('exit', (code) => failed(new Error(`${server} ended with ${code}`)));
  });
  return { child, address };
}
