import { describe, expect, it, vi } from 'vitest';
import {
  POLL_ATTEMPTS,
  POLL_INTERVAL_MS,
  RELOAD_DELAY_MS,
  runAutoUpdate,
  type AutoUpdateDeps,
} from '@/bootstrap/autoUpdate';

/** In-memory storage with the subset of the Storage API the automatic update uses. */
function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: vi.fn((key: string, value: string) => void items.set(key, value)),
  };
}

interface Scenario {
  desktop?: boolean;
  path?: string;
  loaded?: string;
  /** Successive `current_version` answers; an Error rejects; the last one repeats. */
  served?: (string | Error)[];
  client?: { version: string } | null | Error;
  download?: Error;
  session?: Record<string, string>;
  /** Where the router's first navigation ends (the address before it is `path`). */
  landsOn?: string;
  /** The first navigation fails. */
  navigationFails?: boolean;
}

function setup(scenario: Scenario = {}) {
  const session = memoryStorage(scenario.session);
  const local = memoryStorage();
  const served = [...(scenario.served ?? ['202601010000'])];
  const sleeps: number[] = [];
  const events: string[] = [];
  const location = {
    pathname: scenario.path ?? '/dashboard',
    replace: vi.fn((url: string) => void events.push(`replace ${url}`)),
    reload: vi.fn(),
  };
  const deps: AutoUpdateDeps = {
    isDesktop: scenario.desktop ?? true,
    session,
    local,
    location,
    routeReady: vi.fn(async () => {
      if (scenario.landsOn) location.pathname = scenario.landsOn;
      if (scenario.navigationFails) throw new Error('navigation aborted');
    }),
    readBuildVersion: vi.fn(async () => scenario.loaded ?? '202601010000'),
    desktopInfo: vi.fn(async () => {
      const next = served.length > 1 ? served.shift()! : served[0];
      if (next instanceof Error) throw next;
      return { current_version: next };
    }),
    checkClientUpdate: vi.fn(async () => {
      const client = scenario.client ?? null;
      if (client instanceof Error) throw client;
      return client && { ...client, currentVersion: '1.0.6' };
    }),
    downloadAndInstallClientUpdate: vi.fn(async () => {
      events.push('download');
      if (scenario.download) throw scenario.download;
    }),
    relaunch: vi.fn(async () => null),
    sleep: vi.fn(async (ms: number) => void sleeps.push(ms)),
    now: () => new Date('2026-01-02T03:04:05.000Z'),
    notifyReload: vi.fn((version: string) => void events.push(`notice ${version}`)),
    notifyDownloading: vi.fn((version: string) => {
      events.push(`downloading ${version}`);
      return () => void events.push('closed');
    }),
    warn: vi.fn((text: string) => void events.push(`warn ${text}`)),
    confirmRestart: vi.fn((version: string) => void events.push(`confirm ${version}`)),
  };
  return { deps, session, local, location, sleeps, events };
}

describe('automatic update at window start', () => {
  it('does nothing in a browser', async () => {
    const { deps, session } = setup({ desktop: false, client: { version: '1.0.7' } });
    await runAutoUpdate(deps);
    expect(session.setItem).not.toHaveBeenCalled();
    expect(deps.readBuildVersion).not.toHaveBeenCalled();
    expect(deps.checkClientUpdate).not.toHaveBeenCalled();
  });

  it('runs once per window', async () => {
    const { deps } = setup({ session: { 'desktop-auto-update-booted': '1' } });
    await runAutoUpdate(deps);
    expect(deps.readBuildVersion).not.toHaveBeenCalled();
  });

  it('reloads once to a newer served interface with uv in the address', async () => {
    const { deps, session, local, sleeps, events } = setup({
      path: '/login',
      served: ['202601020000'],
      client: { version: '1.0.7' },
    });
    await runAutoUpdate(deps);
    expect(session.items.get('desktop-auto-update-booted')).toBe('1');
    expect(session.items.get('desktop-auto-update-reloaded')).toBe('1');
    expect(local.items.get('desktop:last-auto-reload')).toBe(
      '202601020000@2026-01-02T03:04:05.000Z',
    );
    expect(sleeps).toEqual([RELOAD_DELAY_MS]);
    expect(events).toEqual(['notice 202601020000', 'replace /login?uv=202601020000']);
    // The reload ended the run: no client step.
    expect(deps.checkClientUpdate).not.toHaveBeenCalled();

    // The same window after a fresh start of the check does not reload again.
    session.items.delete('desktop-auto-update-booted');
    await runAutoUpdate(deps);
    expect(events.filter((e) => e.startsWith('replace'))).toHaveLength(1);
  });

  it('encodes the version and falls back to reload when replacing fails', async () => {
    const { deps, location } = setup({ served: ['1.0 b&c'] });
    location.replace.mockImplementation(() => {
      throw new Error('blocked');
    });
    await runAutoUpdate(deps);
    expect(location.replace).toHaveBeenCalledWith('/dashboard?uv=1.0%20b%26c');
    expect(location.reload).toHaveBeenCalledTimes(1);
  });

  it('ignores a storage failure of the last-reload note', async () => {
    const { deps, local, location } = setup({ served: ['202601020000'] });
    local.setItem.mockImplementation(() => {
      throw new Error('quota');
    });
    await runAutoUpdate(deps);
    expect(location.replace).toHaveBeenCalledTimes(1);
  });

  it('without /version.json skips the interface step and still runs the client step', async () => {
    const { deps, events } = setup({ loaded: '', client: { version: '1.0.7' } });
    await runAutoUpdate(deps);
    expect(deps.desktopInfo).not.toHaveBeenCalled();
    expect(events).toEqual(['downloading 1.0.7', 'download', 'closed', 'confirm 1.0.7']);
  });

  it('polls 14 times every 500 ms, ignoring failures, and reloads to a late package', async () => {
    const { deps, sleeps, location } = setup({
      served: ['202601010000', new Error('busy'), '202601010000', '202601020000'],
    });
    await runAutoUpdate(deps);
    expect(sleeps).toEqual([POLL_INTERVAL_MS, POLL_INTERVAL_MS, POLL_INTERVAL_MS, RELOAD_DELAY_MS]);
    expect(location.replace).toHaveBeenCalledWith('/dashboard?uv=202601020000');
  });

  it('gives up polling after 14 attempts and goes on to the client step', async () => {
    const { deps, sleeps, location } = setup({ client: null });
    await runAutoUpdate(deps);
    expect(sleeps).toEqual(Array(POLL_ATTEMPTS).fill(POLL_INTERVAL_MS));
    expect(deps.desktopInfo).toHaveBeenCalledTimes(1 + POLL_ATTEMPTS);
    expect(location.replace).not.toHaveBeenCalled();
    expect(deps.checkClientUpdate).toHaveBeenCalledTimes(1);
  });

  it('does not poll on the login screen', async () => {
    const { deps, sleeps } = setup({ path: '/login' });
    await runAutoUpdate(deps);
    expect(sleeps).toEqual([]);
    expect(deps.desktopInfo).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'a guard sends the first navigation to the login screen', landsOn: '/login', polls: 0 },
    {
      name: 'the first navigation stays on the main screen',
      landsOn: '/dashboard',
      polls: POLL_ATTEMPTS,
    },
    {
      name: 'the first navigation fails where it was',
      navigationFails: true,
      polls: POLL_ATTEMPTS,
    },
  ])('decides on the screen after the first navigation: $name', async (scenario) => {
    const { deps, sleeps } = setup({ path: '/', ...scenario });
    await runAutoUpdate(deps);
    expect(deps.routeReady).toHaveBeenCalledTimes(1);
    expect(sleeps).toHaveLength(scenario.polls);
  });

  it('treats a failing desktop_info as the loaded version', async () => {
    const { deps, location } = setup({ path: '/login', served: [new Error('gone')] });
    await runAutoUpdate(deps);
    expect(location.replace).not.toHaveBeenCalled();
  });

  it('closes the notice and warns when the client download fails', async () => {
    const { deps, events } = setup({
      path: '/login',
      client: { version: '1.0.7' },
      download: new Error('网络错误'),
    });
    await runAutoUpdate(deps);
    expect(events).toEqual([
      'downloading 1.0.7',
      'download',
      'closed',
      'warn 客户端更新下载失败：网络错误',
    ]);
    expect(deps.confirmRestart).not.toHaveBeenCalled();
  });

  it('a failing client check stops silently', async () => {
    const { deps, events } = setup({ path: '/login', client: new Error('offline') });
    await runAutoUpdate(deps);
    expect(events).toEqual([]);
  });

  it('the restart confirmation relaunches the client', async () => {
    const { deps } = setup({ path: '/login', client: { version: '1.0.7' } });
    vi.mocked(deps.confirmRestart).mockImplementation((_version, onRestart) => onRestart());
    await runAutoUpdate(deps);
    expect(deps.relaunch).toHaveBeenCalledTimes(1);
  });
});
