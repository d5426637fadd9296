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

/** The "检查更新" panel's state and actions; every failure is shown and leaves it usable. */
export function useUpdatePanel(deps: UpdatePanelDeps = defaultUpdatePanelDeps) {
  const state = reactive<UpdatePanelState>(initialState());
  const fail = (prefix: string, error: unknown) =>
    deps.error(prefix + desktop.failureMessage(error));

  function reset() {
    Object.assign(state, initialState());
  }

  async function loadInfo() {
    state.loadingInfo = true;
    try {
      state.info = await deps.desktopInfo();
    } catch (error) {
      fail('读取客户端信息失败：', error);
    } finally {
      state.loadingInfo = false;
    }
  }

  async function checkFrontend() {
    state.frontendChecking = true;
    try {
      state.frontendUpdate = (await deps.checkFrontendUpdate()) ?? null;
      state.frontendChecked = true;
    } catch (error) {
      state.frontendChecked = true;
      fail('检查界面更新失败：', error);
    } finally {
      state.frontendChecking = false;
    }
  }

  async function applyFrontend() {
    state.frontendApplying = true;
    try {
      const version = String(await deps.applyFrontendUpdate());
      state.frontendApplied = version;
      state.frontendUpdate = null;
      await loadInfo();
      deps.success(`界面资源已更新到 ${version}`);
    } catch (error) {
      fail('更新界面失败：', error);
    } finally {
      state.frontendApplying = false;
    }
  }

  async function checkClient() {
    state.clientChecking = true;
    try {
      state.clientUpdate = (await deps.checkClientUpdate()) ?? null;
      state.clientChecked = true;
    } catch (error) {
      fail('检查客户端更新失败：', error);
    } finally {
      state.clientChecking = false;
    }
  }

  async function installClient() {
    state.clientDownloading = true;
    state.progress = 0;
    try {
      await deps.downloadAndInstallClientUpdate((downloaded, total) => {
        state.progress = progressPercent(downloaded, total);
      });
      state.progress = 100;
      state.clientInstalled = true;
      deps.success('下载完成，重启后生效');
    } catch (error) {
      fail('安装更新失败：', error);
    } finally {
      state.clientDownloading = false;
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
