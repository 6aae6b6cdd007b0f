// Writing a large file through quorvastile-serve from a plain HTTP client (node:http, no browser): 256 MiB read
// from a file and sent in the page's 8 MiB fs_write pieces, one after another as the page sends them, beside `cp`
// of the same file into the same folder, in one run. Also the server's processor time per piece.
// QV_BASELINE_BUILD_DIR names a second build (of an earlier version) measured in the same run.
// Run from the repository root after a build: node bench/serve_write_bench.mjs [MiB]
import { execFileSync } from 'node:child_process';
import { closeSync, openSync, readFileSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { buildDir, removeHome, seconds, startServer, tempHome } from './page_bench_support.mjs';

const MIB = 1024 * 1024;
const PIECE = 8 * MIB;
const mib = Number(process.argv[2] ?? 256);
const size = mib * MIB;
const ROUNDS = 5;
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString());

function post(port, path, headers, body) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, method: body ? 'POST' : 'GET', headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(chunks).toString('latin1') }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// The session cookie and the invoke key, as the launch address hands them to the tab that opens it.
async function openSession(address) {
  const url = new URL(address);
  const port = Number(url.port);
  const launch = await post(port, url.pathname + url.search, {});
  const cookie = launch.headers['set-cookie'][0].split(';')[0];
  const key = /"qv-invoke-key","([0-9a-f]{32})"/.exec(launch.body)[1];
  return { port, cookie, key };
}

function processorSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
}

// Each piece read from the source file and sent once the previous one is answered, as the page does.
async function writeThroughServer(session, source, target, tag) {
  const path = target.split('/').filter(Boolean);
  const piece = Buffer.allocUnsafe(PIECE);
  const fd = openSync(source, 'r');
  const start = process.hrtime.bigint();
  try {
    for (let at = 0; at < size; at += PIECE) {
      const length = readSync(fd, piece, 0, Math.min(PIECE, size - at), at);
      const header = { drive: 'C', path, tag, append: at > 0, last: at + length >= size, mtime: Date.now() };
      const answer = await post(
        session.port,
        '/__qv/ipc/fs_write',
        {
          Cookie: session.cookie,
          'x-qv-key': session.key,
          'Content-Type': 'application/octet-stream',
          'x-tbrx': encodeURIComponent(JSON.stringify(header)),
        },
        piece.subarray(0, length),
      );
      if (answer.body !== 'Jnull') throw new Error(`fs_write answered ${answer.body.slice(0, 200)}`);
    }
  } finally {
    closeSync(fd);
  }
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function copyWithCp(source, target) {
  const start = process.hrtime.bigint();
  execFileSync('cp', [source, target]);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const home = tempHome();
const source = join(home, 'source.bin');
{
  const fd = openSync(source, 'w');
  const piece = Buffer.allocUnsafe(PIECE);
  for (let at = 0; at < size; at += PIECE) {
    for (let i = 0; i < piece.length; i += 4) piece.writeUInt32LE(Math.imul(at + i, 2654435761) >>> 0, i);
    writeFileSync(fd, piece.subarray(0, Math.min(PIECE, size - at)));
  }
  closeSync(fd);
}
const baselineBuild = process.env.QV_BASELINE_BUILD_DIR;
const builds = baselineBuild ? [['baseline', baselineBuild], ['this build', buildDir]] : [['this build', buildDir]];
const servers = [];
try {
  for (const [label, build] of builds) {
    const server = await startServer(home, build, join('src', 'shell', 'quorvastile-serve'));
    servers.push({ label, ...server, session: await openSession(server.address), runs: [], processor: [] });
  }
  const cpRuns = [];
  const copy = join(home, 'copy.bin');
  for (let round = 0; round < ROUNDS; round++) {
    for (const server of servers) {
      const target = join(home, 'served.bin');
      rmSync(target, { force: true });
      const before = processorSeconds(server.child.pid);
      server.runs.push(await writeThroughServer(server.session, source, target, `bench${round}`));
      server.processor.push(processorSeconds(server.child.pid) - before);
      if (!readFileSync(target).equals(readFileSync(source))) throw new Error(`${server.label}: the written file differs`);
    }
    rmSync(copy, { force: true });
    cpRuns.push(copyWithCp(source, copy));
  }
  const cpBest = Math.min(...cpRuns);
  const pieces = Math.ceil(size / PIECE);
  console.log(`${mib} MiB in ${pieces} fs_write pieces of 8 MiB from node:http, best of ${ROUNDS}`);
  console.log(`cp of the same file: ${seconds(cpBest)} s (runs ${cpRuns.map(seconds).join(', ')} s)`);
  for (const server of servers) {
    const best = Math.min(...server.runs);
    const perPiece = (Math.min(...server.processor) / pieces) * 1000;
    console.log(
      `quorvastile-serve, ${server.label}: ${seconds(best)} s, ${(mib / (best / 1000)).toFixed(0)} MiB/s ` +
        `(runs ${server.runs.map(seconds).join(', ')} s), server processor time ${perPiece.toFixed(1)} ms per piece`,
    );
    console.log(`  quorvastile-serve / cp: ${(best / cpBest).toFixed(2)} (goal <= 4)`);
  }
} finally {
  for (const server of servers) server.child.kill();
  removeHome(home);
}
