// Added to the page by the page benchmarks: the page's own file systems, engine and bridge.
import { BrowserFs } from '../web/src/fs/browser_fs';
import { loadFsInfo } from '../web/src/fs/core_calls';
import { NativeFs } from '../web/src/fs/native_fs';
import { openZipFile } from '../web/src/fs/zip_open';
import { copyItems } from '../web/src/ops/copy_items';
import { packZip } from '../web/src/ops/pack_zip';
import { buildRows } from '../web/src/panels/rows';
import { shellBridge } from '../web/src/shell/bridge';

declare global {
  interface Window {
    qvBench: {
      BrowserFs: typeof BrowserFs;
      NativeFs: typeof NativeFs;
      openZipFile: typeof openZipFile;
      copyItems: typeof copyItems;
      packZip: typeof packZip;
      loadFsInfo: typeof loadFsInfo;
      bridge: typeof shellBridge;
      buildRows: typeof buildRows;
    };
  }
}

window.qvBench = { BrowserFs, NativeFs, openZipFile, copyItems, packZip, loadFsInfo, bridge: shellBridge, buildRows };
