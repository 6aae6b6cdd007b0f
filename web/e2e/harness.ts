// Bundled by the end-to-end tests and added to the served page, so they can call the core through the
// page's own bridge module.
import { Channel, shellBridge } from '../src/shell/bridge';

declare global {
  interface Window {
    qvHarness: { bridge: ReturnType<typeof shellBridge>; Channel: typeof Channel };
  }
}

window.qvHarness = { bridge: shellBridge(), Channel };
