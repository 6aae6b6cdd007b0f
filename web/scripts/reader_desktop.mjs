// A machine as a reader of the guide has it, for the pictures: the picture script runs again in a mount
// namespace of its own, in which /home holds only the reader's home (a tmpfs), /media holds one USB stick,
// and the homes and drives of the machine it runs on are out of sight. The namespace ends with the script;
// outside it nothing changes but the script's work folder, which it removes at the end.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const readerHome = '/home/alex';
const USB_STICK = '/media/alex/USB';
// Mounts below these are the machine's own homes and drives.
const MACHINE_PLACES = ['/home', '/media', '/run/media', '/mnt'];
const RAM_TYPES = ['tmpfs', 'ramfs'];
const work = join(tmpdir(), 'quorvastile-guide');
const INSIDE = 'QV_GUIDE_READER_DESKTOP';

export function insideReaderDesktop() {
  return process.env[INSIDE] === work;
}

// Runs this script again inside its namespace and gives its exit code.
export function runInReaderDesktop() {
  rmSync(work, { recursive: true, force: true });
  // Root needs only a mount namespace; anyone else becomes root in a user namespace of their own.
  const user = process.getuid() === 0 ? [] : ['--user', '--map-root-user'];
  const args = [...user, '--mount', '--propagation', 'private', process.execPath, ...process.argv.slice(1)];
  const result = spawnSync('unshare', args, { stdio: 'inherit', env: { ...process.env, [INSIDE]: work } });
  rmSync(work, { recursive: true, force: true });
  if (result.error) throw result.error;
  return result.status ?? 1;
}

const unescapeMountField = (field) => field.replace(/\\([0-7]{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));

// Mount path and file-system type of every mount of this namespace.
function mounts() {
  return readFileSync('/proc/self/mountinfo', 'utf8')
    .split('\n')
    .filter((line) => line.includes(' - '))
    .map((line) => {
      const [before, after] = line.split(' - ');
      return { path: unescapeMountField(before.split(' ')[4]), type: after.split(' ')[0] };
    });
}

const liesUnder = (path, base) => path === base || path.startsWith(base + '/');

const mount = (...args) => execFileSync('mount', args, { stdio: 'inherit' });

// Inside the namespace: the reader's home and USB stick in place of the machine's own.
export function setUpReaderDesktop() {
  const machine = mounts().filter((m) => MACHINE_PLACES.some((base) => liesUnder(m.path, base)));
  // Deepest first, so that each is free of mounts below it.
  for (const path of machine.map((m) => m.path).sort().reverse()) execFileSync('umount', ['--lazy', path], { stdio: 'inherit' });
  mount('-t', 'tmpfs', '-o', 'mode=755', 'tmpfs', '/home');
  mkdirSync(readerHome);
  // /media must be no drive itself: an overlay (the drive list passes over overlays) of two read-only
  // folders, which holds only the stick's mount point.
  const mediaTree = join(work, 'media');
  const empty = join(work, 'empty');
  const stick = join(work, 'usb-stick');
  for (const folder of [join(mediaTree, USB_STICK.slice('/media/'.length)), empty, stick]) mkdirSync(folder, { recursive: true });
  mount('-t', 'overlay', 'overlay', '-o', `lowerdir=${mediaTree}:${empty}`, '/media');
  mount('--bind', stick, USB_STICK);
  const type = mounts().find((m) => m.path === USB_STICK)?.type;
  if (RAM_TYPES.includes(type)) {
    throw new Error(`${work} lies on a ${type}, so the USB stick would show as a RAM disk: set TMPDIR to a folder on a disk`);
  }
}
