// Attached browser folders remembered across visits: IndexedDB database "tolbrenix", store "mounts"
// keyed by "id". A failing database reads as empty and ignores writes; the page works without it.

const DB_NAME = 'tolbrenix';
const STORE = 'mounts';

export interface MountRecord {
  id: string;
  label: string;
  kind: string;
  letter: string;
  handle?: FileSystemDirectoryHandle;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function openMountDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE, { keyPath: 'id' });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function withStore<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openMountDb();
  try {
    return await requestResult(work(db.transaction(STORE, mode).objectStore(STORE)));
  } finally {
    db.close();
  }
}

export async function loadMountRecords(): Promise<MountRecord[]> {
  try {
    return (await withStore('readonly', (store) => store.getAll())) as MountRecord[];
  } catch {
    return [];
  }
}

export async function saveMountRecord(record: MountRecord): Promise<void> {
  try {
    await withStore('readwrite', (store) => store.put(record));
  } catch {
    // Not remembered across visits; the folder still works now.
  }
}

export async function deleteMountRecord(id: string): Promise<void> {
  try {
    await withStore('readwrite', (store) => store.delete(id));
  } catch {
    // A record left behind comes back on the next visit, where it can be forgotten again.
  }
}
