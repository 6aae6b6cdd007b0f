// Bundled by the window's drop test and added to the page: reports to the test host and closes the window
// with plain command requests, without a second bridge, which would take the shell's events from the page.
import { commandRequest } from '../src/shell/request';

declare global {
  interface Window {
    qvWindow: { report(result: unknown): Promise<void>; close(): Promise<void> };
  }
}

async function command(name: string, args: unknown): Promise<void> {
  const shell = window.__QUORVASTILE__!;
  await fetch(shell.ipc + encodeURIComponent(name), { method: 'POST', ...commandRequest(shell.key, 0, args, {}) });
}

window.qvWindow = {
  report: (result) => command('test_report', { result: JSON.stringify(result) }),
  close: () => command('shell:window.close', {}),
};
