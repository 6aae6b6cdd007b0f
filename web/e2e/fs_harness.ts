// Bundled by the file-system end-to-end test and added to a page, so the test can drive the page's
// own file systems in a real browser.
import { BrowserFs } from '../src/fs/browser_fs';
import { loadFsInfo } from '../src/fs/core_calls';
import { shellBridge } from '../src/shell/bridge';
import { NativeFs } from '../src/fs/native_fs';
import { copyItems } from '../src/ops/copy_items';
import { CancelError } from '../src/ui/errors';

declare global {
  interface Window {
    qvFs: {
      NativeFs: typeof NativeFs;
      BrowserFs: typeof BrowserFs;
      copyItems: typeof copyItems;
      CancelError: typeof CancelError;
      loadFsInfo: typeof loadFsInfo;
      bridge: ReturnType<typeof shellBridge>;
    };
  }
}

window.qvFs = { NativeFs, BrowserFs, copyItems, CancelError, loadFsInfo, bridge: shellBridge() };
