// Which page of this origin owns what in the browser's storage, told by Web Locks, which the browser frees when a
// page goes (closed, reloaded or crashed): each page holds a lock named after itself for as long as it lives, so
// what a page that holds none left behind is known to be left; and a file being written holds a lock named after
// it, so that the browser's swap file beside it is known to be in use.

const PAGE_PREFIX = 'tolbrenix-page:';
const WRITE_PREFIX = 'tolbrenix-write:';

// This page's own name: a new one at every load, of digits and small letters only.
export const pageName = Math.random().toString(36).slice(2, 10).padEnd(8, '0') + Date.now().toString(36);

// Whether `name` is one that a page takes (pageName's form).
export function isPageName(name: string): boolean {
  return /^[0-9a-z]{16}$/.test(name);
}

let pageHeld: Promise<boolean> | null = null;

function locks(): LockManager | null {
  return typeof navigator !== 'undefined' && navigator.locks ? navigator.locks : null;
}

// Takes this page's lock, held until the page goes; false where the browser has no locks (then nothing a page
// leaves can be told apart from what a live page is making, and nothing is cleaned up).
export function holdPageName(): Promise<boolean> {
  pageHeld ??= new Promise<boolean>((resolve) => {
    const manager = locks();
    if (!manager) return resolve(false);
    manager
      .request(PAGE_PREFIX + pageName, () => {
        resolve(true);
        return new Promise<never>(() => {});
      })
      .catch(() => resolve(false));
  });
  return pageHeld;
}

// Runs `work` while holding the lock `name`, when no page holds it; answers whether it ran.
async function ifFree(name: string, work: () => Promise<void>): Promise<boolean> {
  const manager = locks();
  if (!manager) return false;
  return manager.request(name, { ifAvailable: true }, async (lock) => {
    if (!lock) return false;
    await work();
    return true;
  });
}

// Runs `work` while holding the lock of the page `name`, when no page holds it (that page is gone); answers
// whether it ran.
export async function ifPageGone(name: string, work: () => Promise<void>): Promise<boolean> {
  return name !== pageName && ifFree(PAGE_PREFIX + name, work);
}

// Runs `work` as the writing of the file `key`, which no other write of it in any page of the origin overlaps.
export async function whileWriting<T>(key: string, work: () => Promise<T>): Promise<T> {
  const manager = locks();
  return manager ? manager.request(WRITE_PREFIX + key, work) : work();
}

// Runs `work` when no page is writing the file `key`; answers whether it ran.
export async function ifNotWritten(key: string, work: () => Promise<void>): Promise<boolean> {
  return ifFree(WRITE_PREFIX + key, work);
}
