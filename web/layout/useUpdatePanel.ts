import { reactive } from 'vue';
import { Message } from '@arco-design/web-vue';
import * as desktop from '@/api/desktop';
import * as client from '@/api/clientUpdate';
import type { DesktopInfo, FrontendUpdate } from '@/api/desktop';
import type { ClientUpdate } from '@/api/clientUpdate';

/** What the panel needs from the shell; tests hand in fakes. */
export interface UpdatePanelDeps {
  desktopInfo: () => Promise<DesktopInfo>;
  checkFrontendUpdate: () => Promise<FrontendUpdate | null>;
  applyFrontendUpdate: () => Promise<string>;
  checkClientUpdate: () => Promise<ClientUpdate | null>;
  downloadAndInstallClientUpdate: (
    onProgress?: (downloaded: number, total: number) => void,
  ) => Promise<void>;
  relaunch: () => Promise<unknown>;
  reload: () => void;
  success: (text: string) => void;
  error: (text: string) => void;
}

export const defaultUpdatePanelDeps: UpdatePanelDeps = {
  desktopInfo: desktop.desktopInfo,
  checkFrontendUpdate: desktop.checkFrontendUpdate,
  applyFrontendUpdate: desktop.applyFrontendUpdate,
  checkClientUpdate: client.checkClientUpdate,
  downloadAndInstallClientUpdate: client.downloadAndInstallClientUpdate,
  relaunch: client.relaunchClient,
  reload: () => window.location.reload(),
  success: (text) => Message.success(text),
  error: (text) => Message.error(text),
};

/** Download progress in percent: capped at 99 until the end, 50 without a known total. */
export function progressPercent(downloaded: number, total: number): number {
  if (!total || total <= 0) return 50;
  return Math.min(99, Math.round((downloaded / total) * 100));
}

export interface UpdatePanelState {
  loadingInfo: boolean;
  info: DesktopInfo | null;
  frontendUpdate: FrontendUpdate | null;
  frontendChecked: boolean;
  frontendChecking: boolean;
  frontendApplying: boolean;
  frontendApplied: string;
  clientUpdate: ClientUpdate | null;
  clientChecked: boolean;
  clientChecking: boolean;
  clientDownloading: boolean;
  clientInstalled: boolean;
  progress: number;
}

const initialState = (): UpdatePanelState => ({
  loadingInfo: false,
  info: null,
  frontendUpdate: null,
  frontendChecked: false,
  frontendChecking: false,
  frontendApplying: false,
  frontendApplied: '',
  clientUpdate: null,
  clientChecked: false,
  clientChecking: false,
  clientDownloading: false,
  clientInstalled: false,
  progress: 0,
});

/**
 * The "检查更新" panel's state and actions; every failure is shown and leaves the panel usable.
 * The state belongs to one opening of the dialog: an answer that arrives after the panel was
 * reset (closed and opened again) is not written into the new state; its message still shows.
 */
export function useUpdatePanel(deps: UpdatePanelDeps = defaultUpdatePanelDeps) {
  const state = reactive<UpdatePanelState>(initialState());
  let opening = 0;
  const fail = (prefix: string, error: unknown) =>
    deps.error(prefix + desktop.failureMessage(error));
  /** True while the panel has not been reset since the caller started. */
  const sameOpening = () => {
    const started = opening;
    return () => started === opening;
  };

  function reset() {
    opening += 1;
    Object.assign(state, initialState());
  }

  async function loadInfo() {
    const current = sameOpening();
    state.loadingInfo = true;
    try {
      const info = await deps.desktopInfo();
      if (current()) state.info = info;
    } catch (error) {
      fail('读取客户端信息失败：', error);
    } finally {
      if (current()) state.loadingInfo = false;
    }
  }

  async function checkFrontend() {
    const current = sameOpening();
    state.frontendChecking = true;
    try {
      const update = (await deps.checkFrontendUpdate()) ?? null;
      if (current()) {
        state.frontendUpdate = update;
        state.frontendChecked = true;
      }
    } catch (error) {
      if (current()) state.frontendChecked = true;
      fail('检查界面更新失败：', error);
    } finally {
      if (current()) state.frontendChecking = false;
    }
  }

  async function applyFrontend() {
    const current = sameOpening();
    state.frontendApplying = true;
    try {
      const version = String(await deps.applyFrontendUpdate());
      if (current()) {
        state.frontendApplied = version;
        state.frontendUpdate = null;
        await loadInfo();
      }
      deps.success(`界面资源已更新到 ${version}`);
    } catch (error) {
      fail('更新界面失败：', error);
    } finally {
      if (current()) state.frontendApplying = false;
    }
  }

  async function checkClient() {
    const current = sameOpening();
    state.clientChecking = true;
    try {
      const update = (await deps.checkClientUpdate()) ?? null;
      if (current()) {
        state.clientUpdate = update;
        state.clientChecked = true;
      }
    } catch (error) {
      fail('检查客户端更新失败：', error);
    } finally {
      if (current()) state.clientChecking = false;
    }
  }

  async function installClient() {
    const current = sameOpening();
    state.clientDownloading = true;
    state.progress = 0;
    try {
      await deps.downloadAndInstallClientUpdate((downloaded, total) => {
        if (current()) state.progress = progressPercent(downloaded, total);
      });
      if (current()) {
        state.progress = 100;
        state.clientInstalled = true;
      }
      deps.success('下载完成，重启后生效');
    } catch (error) {
      fail('安装更新失败：', error);
    } finally {
      if (current()) state.clientDownloading = false;
    }
  }

  async function relaunch() {
    try {
      await deps.relaunch();
    } catch (error) {
      fail('重启客户端失败：', error);
    }
  }

  /** Open: reset, read the desktop information, then check the interface resources. */
  async function open() {
    reset();
    await loadInfo();
    await checkFrontend();
  }

  return {
    state,
    open,
    reset,
    loadInfo,
    checkFrontend,
    applyFrontend,
    checkClient,
    installClient,
    relaunch,
    reload: () => deps.reload(),
  };
}
