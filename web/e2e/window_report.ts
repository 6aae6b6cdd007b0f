// Bundled by the window's drop test and added to the page: reports to the test host and closes the window
// with plain command requests, without a second bridge, which would take the shell's events from the page.
import { commandRequest } from '../src/shell/request';

declare global {
  interface Window {
    qvWindow: { report(result: unknown): Promise<void>; close(): Promise<void>; count(): Promise<number> };
  }
}

async function command(name: string, args: unknown): Promise<Response> {
  const shell = window.__QUORVASTILE__!;
  return fetch(shell.ipc + encodeURIComponent(name), { method: 'POST', ...commandRequest(shell.key, 0, args, {}) });
}

window.qvWindow = {
  report: async (result) => void (await command('test_report', { result: JSON.stringify(result) })),
  close: async () => void (await command('shell:window.close', {})),
  // how often the page asked before in this run of the window: a page loaded again tells itself apart
  count: async () => Number(await (await command('test_count', {})).text()),
};
