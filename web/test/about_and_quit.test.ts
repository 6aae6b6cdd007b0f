// The about box with and without a web site named by the build, and quitting in the window and in a
// browser tab.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from './support/fake_bridge';
import { resetPage } from './support/keys';

const SITE = 'https://quorvastile.example/start';

// The modules read the build setting when they load: a fresh set of them per case (the first set is
// transformed from source, which takes seconds on a busy machine).
const FRESH_MODULES = { timeout: 30_000 };

async function pageModules(site: string) {
  vi.stubEnv('QV_SITE_URL', site);
  vi.resetModules();
  const [about, table, bridge, context, failures] = await Promise.all([
    import('../src/help/about'),
    import('../src/commands/table'),
    import('../src/shell/bridge'),
    import('./support/fake_context'),
    import('../src/shell/core_failure'),
  ]);
  return {
    infoBox: about.infoBox,
    ids: table.commandTable.map((r) => r.id),
    setBridge: bridge.setBridge,
    FakeContext: context.FakeContext,
    coreFailure: failures.coreFailure,
  };
}

const siteButton = () => document.querySelector<HTMLButtonElement>('.about .about-site');

beforeEach(() => {
  resetPage();
});

afterEach(() => {
  document.querySelector<HTMLButtonElement>('.about-dlg .dlg-btns .btn')?.click();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

describe('the about box', FRESH_MODULES, () => {
  it('has no site button and the table no website row when the build names no site', async () => {
    const { infoBox, ids, setBridge } = await pageModules('');
    setBridge(null);
    void infoBox({ toast: () => {} });
    expect(document.querySelector('.about-dlg')).not.toBeNull();
    expect(siteButton()).toBeNull();
    expect(ids).not.toContain('website');
  });

  it('opens the named site through the core on the desktop and closes itself', async () => {
    const { infoBox, ids, setBridge } = await pageModules(SITE);
    const core = new FakeBridge({ sys_open_url: () => null }, 'window');
    setBridge(core);
    const shown = infoBox({ toast: () => {} });
    expect([siteButton()!.textContent, ids.at(-1)]).toEqual(['Visit the web sitequorvastile.example', 'website']);
    siteButton()!.click();
    await shown;
    expect(core.calls).toEqual([{ command: 'sys_open_url', args: { url: SITE } }]);
    expect(document.querySelector('.about-dlg')).toBeNull();
  });

  it('opens a new tab in a browser, and shows a failing core as an error toast', async () => {
    const { infoBox, setBridge, coreFailure } = await pageModules(SITE);
    setBridge(null);
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const first = infoBox({ toast: () => {} });
    siteButton()!.click();
    await first;
    expect(opened).toHaveBeenCalledWith(SITE, '_blank', 'noopener');

    setBridge(new FakeBridge({ sys_open_url: () => Promise.reject(coreFailure('cannotOpen', { target: SITE, reason: { kind: 'programEnded', program: 'xdg-open', status: 3 } })) }, 'window'));
    const toasts: [string, string | undefined][] = [];
    const second = infoBox({ toast: (text, kind) => toasts.push([text, kind]) });
    siteButton()!.click();
    await second;
    await vi.waitFor(() => expect(toasts).toEqual([[`Cannot open ${SITE}: xdg-open ended with status 3`, 'error']]));
  });
});

describe('quitting (Alt+X)', FRESH_MODULES, () => {
  it.each([
    ['the window closes', 'window', true, []],
    ['a tab of the loopback server is told how to close itself', 'http', false, [['Close this browser tab or window to exit.', 'info']]],
  ] as const)('%s, with the panels stored first', async (_, transport, closed, toasts) => {
    const { setBridge, FakeContext } = await pageModules('');
    const core = new FakeBridge({}, transport);
    setBridge(core);
    const ctx = new FakeContext();
    const { MemoryFs } = await import('../src/fs/memory_fs');
    const fs = new MemoryFs('drv-C', 'C:');
    await fs.mkdir(['docs']);
    await ctx.left.navigation.init(fs, ['docs']);
    await ctx.right.navigation.init(fs, []);
    await ctx.run('app.quit');
    expect([core.closed, ctx.toasts, ctx.settings.get('panels', null)]).toEqual([closed, toasts, { left: { mount: 'drv-C', path: ['docs'] }, right: { mount: 'drv-C', path: [], cursor: 'docs' } }]);
  });
});
