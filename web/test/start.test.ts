import { describe, expect, it, vi } from 'vitest';
import { showShell, startFailed } from '../src/shell/start';
import { FakeBridge } from './support/fake_bridge';

describe('page start before the application object', () => {
  it('shows the product name and the core version from fs_info', async () => {
    const root = document.createElement('div');
    const bridge = new FakeBridge({ fs_info: () => ({ platform: 'linux', version: '2.1.0' }) });
    await showShell(root, bridge);
    expect(root.textContent).toBe('QuorvastileVersion 2.1.0');
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_info']);
  });

  it('shows only the name in an ordinary browser', async () => {
    const root = document.createElement('div');
    await showShell(root, null);
    expect(root.textContent).toBe('Quorvastile');
  });

  it('replaces the page with the failure text, inserted as text', async () => {
    const root = document.createElement('div');
    const failing = new FakeBridge({ fs_info: () => Promise.reject('<b>Access denied</b>') });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await showShell(root, failing).catch((e: unknown) => startFailed(root, e));
    expect(root.textContent).toBe('Quorvastile failed to start: <b>Access denied</b>');
    expect(root.children).toHaveLength(0);
    startFailed(root, new Error('boom'));
    expect(root.textContent).toBe('Quorvastile failed to start: boom');
    error.mockRestore();
  });
});
