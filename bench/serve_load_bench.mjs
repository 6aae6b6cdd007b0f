// quorvastile-serve under load: 50 clients call fs_info for 60 s, each call on a new connection, beside Python's
// http.server answering a file of the same size to the same clients. Counts calls and errors (any answer that is not
// the whole reply, any connection refused, reset or left unanswered for 10 s), and the server's descriptors and
// memory before and after.
// Run from the repository root after a build: node bench/serve_load_bench.mjs [seconds] [clients]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { startServer, tempHome } from './page_bench_support.mjs';

const seconds = Number(process.argv[2] ?? 60);
const clients = Number(process.argv[3] ?? 50);
const UNANSWERED_MS = 10_000;

function descriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

function residentMiB(pid) {
  return Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
}

// One request on a new connection; resolves with everything the server sent once it ended the connection.
function callOnce(port, request) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error('unanswered'));
    }, UNANSWERED_MS);
    socket.on('connect', () => socket.write(request));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    socket.on('close', () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks).toString('latin1'));
    });
  });
}

async function load(port, request, answered) {
  const end = performance.now() + seconds * 1000;
  const latencies = [];
  const errors = new Map();
  const client = async () => {
    while (performance.now() < end) {
      const started = performance.now();
      try {
        const answer = await callOnce(port, request);
        if (!answered(answer)) throw new Error(`unexpected answer ${answer.slice(0, 40)}`);
        latencies.push(performance.now() - started);
      } catch (error) {
        errors.set(error.message, (errors.get(error.message) ?? 0) + 1);
      }
    }
  };
  await Promise.all(Array.from({ length: clients }, client));
  latencies.sort((a, b) => a - b);
  const at = (share) => latencies[Math.min(latencies.length - 1, Math.floor(share * latencies.length))] ?? 0;
  return { calls: latencies.length, errors, p50: at(0.5), p99: at(0.99), max: at(1) };
}

function show(name, result) {
  const errors = [...result.errors].map(([text, count]) => `${count} x ${text}`).join(', ') || 'none';
  console.log(
    `${name.padEnd(22)} ${String(result.calls).padStart(8)} calls  ${(result.calls / seconds).toFixed(0).padStart(6)}/s  ` +
      `p50 ${result.p50.toFixed(1)} ms  p99 ${result.p99.toFixed(1)} ms  max ${result.max.toFixed(0)} ms  errors: ${errors}`,
  );
}

const home = tempHome();
const { child, address } = await startServer(home);
const peerFolder = tempHome();
try {
  const url = new URL(address);
  const port = Number(url.port);
  const launch = await callOnce(port, `GET ${url.pathname}${url.search} HTTP/1.1\r\nHost: ${url.host}\r\n\r\n`);
  const cookie = /Set-Cookie: ([^;]+)/i.exec(launch)[1];
  const key = /"qv-invoke-key","([0-9a-f]{32})"/.exec(launch)[1];
  const request =
    `POST /__qv/ipc/fs_info HTTP/1.1\r\nHost: ${url.host}\r\nCookie: ${cookie}\r\nx-qv-key: ${key}\r\n` +
    `Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}`;
  // The reply goes out in chunks: its kind ("J"), then the JSON text.
  const sample = await callOnce(port, request);
  const start = sample.indexOf('{"platform"');
  const reply = sample.slice(start, sample.indexOf('\r\n', start));
  const whole = (answer) => answer.startsWith('HTTP/1.1 200') && answer.endsWith('\r\n0\r\n\r\n') && answer.includes(reply);

  const before = { fds: descriptors(child.pid), rss: residentMiB(child.pid) };
  const ours = await load(port, request, whole);
  const after = { fds: descriptors(child.pid), rss: residentMiB(child.pid) };

  // The peer serves a file as long as the reply, one connection per call as well (HTTP/1.0).
  writeFileSync(join(peerFolder, 'info.json'), reply);
  const peer = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', peerFolder], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const peerPort = await new Promise((resolve) => {
    let out = '';
    peer.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /port (\d+)/.exec(out);
      if (found) resolve(Number(found[1]));
    });
  });
  const theirs = await load(
    peerPort,
    `GET /info.json HTTP/1.1\r\nHost: 127.0.0.1:${peerPort}\r\n\r\n`,
    (answer) => answer.startsWith('HTTP/1.0 200') && answer.endsWith(reply),
  );
  peer.kill();

  console.log(`${clients} clients for ${seconds} s, one new connection per call`);
  show('quorvastile-serve', ours);
  show('python3 -m http.server', theirs);
  console.log(`calls per second, ours / peer: ${(ours.calls / Math.max(theirs.calls, 1)).toFixed(2)}`);
  console.log(
    `server descriptors ${before.fds} -> ${after.fds}, resident memory ${before.rss.toFixed(1)} -> ${after.rss.toFixed(1)} MiB`,
  );
} finally {
  child.kill();
}
