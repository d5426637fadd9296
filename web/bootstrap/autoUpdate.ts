import { Message, Modal, Notification } from '@arco-design/web-vue';
import { isDesktop } from './env';
import { StorageKey } from './storage';
import { readBuildVersion } from './version';
import * as desktop from '@/api/desktop';
import * as client from '@/api/clientUpdate';
import type { DesktopInfo } from '@/api/desktop';
import type { ClientUpdate } from '@/api/clientUpdate';

/** Poll for an interface package the shell finishes installing right after start. */
export const POLL_INTERVAL_MS = 500;
export const POLL_ATTEMPTS = 14;
export const RELOAD_DELAY_MS = 600;

/** Everything the automatic update touches; tests hand in fakes. */
export interface AutoUpdateDeps {
  isDesktop: boolean;
  session: Pick<Storage, 'getItem' | 'setItem'>;
  local: Pick<Storage, 'setItem'>;
  location: Pick<Location, 'pathname' | 'replace' | 'reload'>;
  /** Settles once the router's first navigation has ended (a guard may move to the login screen). */
  routeReady: () => Promise<unknown>;
  readBuildVersion: () => Promise<string>;
  desktopInfo: () => Promise<DesktopInfo>;
  checkClientUpdate: () => Promise<ClientUpdate | null>;
  downloadAndInstallClientUpdate: () => Promise<void>;
  relaunch: () => Promise<unknown>;
  sleep: (ms: number) => Promise<void>;
  now: () => Date;
  /** Shows the reload notice (2000 ms). */
  notifyReload: (version: string) => void;
  /** Shows the lasting download notice; returns its closer. */
  notifyDownloading: (version: string) => () => void;
  warn: (text: string) => void;
  confirmRestart: (version: string, onRestart: () => void) => void;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function defaultAutoUpdateDeps(): AutoUpdateDeps {
  return {
    isDesktop,
    session: window.sessionStorage,
    local: window.localStorage,
    location: window.location,
    routeReady: () => Promise.resolve(),
    readBuildVersion: () => readBuildVersion(),
    desktopInfo: desktop.desktopInfo,
    checkClientUpdate: client.checkClientUpdate,
    downloadAndInstallClientUpdate: () => client.downloadAndInstallClientUpdate(),
    relaunch: client.relaunchClient,
    sleep,
    now: () => new Date(),
    notifyReload: (version) =>
      Notification.info({
        title: '界面已更新',
        content: `界面资源更新到 ${version}，正在重新加载…`,
        duration: 2000,
      }),
    notifyDownloading: (version) => {
      const notice = Notification.info({
        title: '发现新版本',
        content: `客户端 v${version} 正在后台下载…`,
        duration: 0,
        closable: false,
      });
      return () => notice.close();
    },
    warn: (text) => Message.warning(text),
    confirmRestart: (version, onRestart) =>
      Modal.confirm({
        title: '更新已就绪',
        content: `客户端 v${version} 已下载并安装，重启后生效。现在重启吗？`,
        okText: '立即重启',
        cancelText: '稍后',
        onOk: onRestart,
      }),
  };
}

/** Reload once per window to the interface version the shell now serves. */
export async function reloadToVersion(deps: AutoUpdateDeps, version: string): Promise<boolean> {
  if (deps.session.getItem(StorageKey.autoUpdateReloaded) === '1') return false;
  deps.session.setItem(StorageKey.autoUpdateReloaded, '1');
  try {
    deps.local.setItem(StorageKey.lastAutoReload, `${version}@${deps.now().toISOString()}`);
  } catch {
    // The note is only for diagnosis.
  }
  deps.notifyReload(version);
  await deps.sleep(RELOAD_DELAY_MS);
  try {
    deps.location.replace(`${deps.location.pathname}?uv=${encodeURIComponent(version)}`);
  } catch {
    deps.location.reload();
  }
  return true;
}

async function servedVersion(deps: AutoUpdateDeps): Promise<string> {
  const info = await deps.desktopInfo();
  return info?.current_version ? String(info.current_version) : '';
}

/** The interface step; true when it reloads the page. */
export async function interfaceStep(deps: AutoUpdateDeps): Promise<boolean> {
  const loaded = await deps.readBuildVersion();
  if (!loaded) return false;

  let current = '';
  try {
    current = await servedVersion(deps);
  } catch {
    current = '';
  }
  if (current && current !== loaded) return reloadToVersion(deps, current);

  try {
    await deps.routeReady();
  } catch {
    // A failed first navigation leaves the address where it was.
  }
  if (deps.location.pathname.startsWith('/login')) return false;
  for (let attempt = 0; attempt < POLL_ATTEMPTS; attempt += 1) {
    await deps.sleep(POLL_INTERVAL_MS);
    try {
      const polled = await servedVersion(deps);
      if (polled && polled !== loaded) return reloadToVersion(deps, polled);
    } catch {
      // The shell may still be busy; try again.
    }
  }
  return false;
}

/** The client step: download a newer client in the background and offer a restart. */
export async function clientStep(deps: AutoUpdateDeps): Promise<void> {
  let update: ClientUpdate | null;
  try {
    update = await deps.checkClientUpdate();
  } catch {
    return;
  }
  if (!update) return;

  const close = deps.notifyDownloading(update.version);
  try {
    await deps.downloadAndInstallClientUpdate();
  } catch (error) {
    close();
    deps.warn(`客户端更新下载失败：${desktop.failureMessage(error)}`);
    return;
  }
  close();
  deps.confirmRestart(update.version, () => {
    void deps.relaunch();
  });
}

/** Runs once per window, inside the desktop shell only. */
export async function runAutoUpdate(deps: AutoUpdateDeps = defaultAutoUpdateDeps()): Promise<void> {
  if (!deps.isDesktop) return;
  if (deps.session.getItem(StorageKey.autoUpdateBooted) === '1') return;
  deps.session.setItem(StorageKey.autoUpdateBooted, '1');
  if (await interfaceStep(deps)) return;
  await clientStep(deps);
}
