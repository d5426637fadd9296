import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { progressPercent, useUpdatePanel, type UpdatePanelDeps } from '@/layout/useUpdatePanel';

const env = vi.hoisted(() => ({ isDesktop: true }));
vi.mock('@/bootstrap/env', () => env);

const INFO = {
  app_version: '1.0.6',
  platform: 'linux-x86_64',
  current_version: '202601010000',
  active_version: null,
  update_base: 'http://127.0.0.1:9/desktop',
};
const CLIENT = { version: '1.0.7', currentVersion: '1.0.6', date: null, body: '修复' };

function fakeDeps(overrides: Partial<UpdatePanelDeps> = {}): UpdatePanelDeps {
  return {
    desktopInfo: vi.fn(async () => ({ ...INFO })),
    checkFrontendUpdate: vi.fn(async () => null),
    applyFrontendUpdate: vi.fn(async () => '202601020000'),
    checkClientUpdate: vi.fn(async () => ({ ...CLIENT })),
    downloadAndInstallClientUpdate: vi.fn(async () => undefined),
    relaunch: vi.fn(async () => null),
    reload: vi.fn(),
    success: vi.fn(),
    error: vi.fn(),
    ...overrides,
  };
}

describe('progressPercent', () => {
  it.each([
    [0, 100, 0],
    [333, 1000, 33],
    [995, 1000, 99],
    [1000, 1000, 99],
    [12, 0, 50],
    [0, 0, 50],
  ])('%i of %i is %i', (downloaded, total, percent) => {
    expect(progressPercent(downloaded, total)).toBe(percent);
  });
});

describe('update panel state', () => {
  it('open resets, loads the information, then checks the interface', async () => {
    const deps = fakeDeps();
    const panel = useUpdatePanel(deps);
    panel.state.frontendApplied = 'old';
    panel.state.progress = 40;
    await panel.open();
    expect(panel.state.info).toEqual(INFO);
    expect(panel.state.frontendChecked).toBe(true);
    expect(panel.state.frontendApplied).toBe('');
    expect(panel.state.progress).toBe(0);
    expect(deps.checkFrontendUpdate).toHaveBeenCalledTimes(1);
  });

  it('applying keeps the version, drops the update, reloads the information', async () => {
    const deps = fakeDeps({
      checkFrontendUpdate: vi.fn(async () => ({ version: '202601020000', notes: null })),
    });
    const panel = useUpdatePanel(deps);
    await panel.open();
    expect(panel.state.frontendUpdate?.version).toBe('202601020000');
    await panel.applyFrontend();
    expect(panel.state.frontendApplied).toBe('202601020000');
    expect(panel.state.frontendUpdate).toBeNull();
    expect(deps.desktopInfo).toHaveBeenCalledTimes(2);
    expect(deps.success).toHaveBeenCalledWith('界面资源已更新到 202601020000');
    expect(deps.reload).not.toHaveBeenCalled();
  });

  it.each([
    ['desktopInfo', 'loadInfo', '读取客户端信息失败：'],
    ['checkFrontendUpdate', 'checkFrontend', '检查界面更新失败：'],
    ['applyFrontendUpdate', 'applyFrontend', '更新界面失败：'],
    ['checkClientUpdate', 'checkClient', '检查客户端更新失败：'],
    ['downloadAndInstallClientUpdate', 'installClient', '安装更新失败：'],
  ] as const)(
    'a failing %s shows its prefix and leaves the panel usable',
    async (dep, action, prefix) => {
      const deps = fakeDeps({ [dep]: vi.fn(async () => Promise.reject('坏了')) });
      const panel = useUpdatePanel(deps);
      await panel[action]();
      expect(deps.error).toHaveBeenCalledWith(`${prefix}坏了`);
      const busy = [
        panel.state.loadingInfo,
        panel.state.frontendChecking,
        panel.state.frontendApplying,
        panel.state.clientChecking,
        panel.state.clientDownloading,
      ];
      expect(busy.every((flag) => !flag)).toBe(true);
    },
  );

  it('download progress follows the rule and ends at 100 with the installed state', async () => {
    const seen: number[] = [];
    const deps = fakeDeps({
      downloadAndInstallClientUpdate: vi.fn(async (onProgress) => {
        for (const [done, total] of [
          [0, 200],
          [100, 200],
          [199, 200],
          [200, 200],
        ]) {
          onProgress?.(done, total);
          seen.push(panel.state.progress);
        }
      }),
    });
    const panel = useUpdatePanel(deps);
    await panel.checkClient();
    await panel.installClient();
    expect(seen).toEqual([0, 50, 99, 99]);
    expect(panel.state.progress).toBe(100);
    expect(panel.state.clientInstalled).toBe(true);
    expect(deps.success).toHaveBeenCalledWith('下载完成，重启后生效');
  });

  it('a download without a total stays at 50 until it ends', async () => {
    const seen: number[] = [];
    const panel = useUpdatePanel(
      fakeDeps({
        downloadAndInstallClientUpdate: vi.fn(async (onProgress) => {
          onProgress?.(0, 0);
          seen.push(panel.state.progress);
          onProgress?.(4096, 0);
          seen.push(panel.state.progress);
        }),
      }),
    );
    await panel.installClient();
    expect(seen).toEqual([50, 50]);
    expect(panel.state.progress).toBe(100);
  });

  it('a vanished update fails with 安装更新失败：当前已是最新版本', async () => {
    const deps = fakeDeps({
      downloadAndInstallClientUpdate: vi.fn(async () => {
        throw new Error('当前已是最新版本');
      }),
    });
    const panel = useUpdatePanel(deps);
    await panel.installClient();
    expect(deps.error).toHaveBeenCalledWith('安装更新失败：当前已是最新版本');
    expect(panel.state.clientInstalled).toBe(false);
  });

  it('answers of an earlier opening stay out of the reopened panel; their messages still show', async () => {
    // The first opening's check and download are still running when the panel is reopened.
    let answerCheck: (update: { version: string; notes: null }) => void = () => undefined;
    let failDownload: (reason: string) => void = () => undefined;
    let report: ((downloaded: number, total: number) => void) | undefined;
    const checkFrontendUpdate = vi
      .fn<UpdatePanelDeps['checkFrontendUpdate']>()
      .mockImplementationOnce(() => new Promise((resolve) => (answerCheck = resolve)))
      .mockImplementation(async () => null);
    const deps = fakeDeps({
      checkFrontendUpdate,
      downloadAndInstallClientUpdate: vi.fn(
        (onProgress) =>
          new Promise<void>((_, reject) => {
            report = onProgress;
            failDownload = reject;
          }),
      ),
    });
    const panel = useUpdatePanel(deps);
    const firstOpen = panel.open();
    await flushPromises();
    const download = panel.installClient();
    report?.(50, 200);
    expect(panel.state.progress).toBe(25);

    await panel.open();
    expect(panel.state.frontendChecked).toBe(true);
    expect(panel.state.frontendUpdate).toBeNull();

    answerCheck({ version: '202601020000', notes: null });
    report?.(150, 200);
    failDownload('网络断开');
    await firstOpen;
    await download;
    expect(panel.state.frontendUpdate).toBeNull();
    expect(panel.state.frontendChecking).toBe(false);
    expect(panel.state.progress).toBe(0);
    expect(panel.state.clientDownloading).toBe(false);
    expect(deps.error).toHaveBeenCalledWith('安装更新失败：网络断开');
  });
});

describe('update panel component', () => {
  const mounted: { unmount: () => void }[] = [];
  afterEach(() => {
    mounted.splice(0).forEach((wrapper) => wrapper.unmount());
    document.body.innerHTML = '';
    env.isDesktop = true;
    vi.resetModules();
  });

  async function mountPanel(bridge: Record<string, unknown>) {
    window.__KORVA_DESKTOP__ = {
      invoke: vi.fn(async (command: string) => {
        const answer = bridge[command];
        if (answer instanceof Error) throw answer.message;
        return answer;
      }) as never,
    };
    const { resetBridge } = await import('@/api/desktop');
    resetBridge();
    const { default: UpdatePanel } = await import('@/layout/UpdatePanel.vue');
    const wrapper = mount(UpdatePanel, { attachTo: document.body });
    mounted.push(wrapper);
    return wrapper;
  }

  it('shows no button in a browser', async () => {
    env.isDesktop = false;
    const wrapper = await mountPanel({});
    expect(wrapper.find('[data-testid="update-button"]').exists()).toBe(false);
  });

  it('shows both sections, the online tag and the footer after opening', async () => {
    const wrapper = await mountPanel({
      desktop_info: { ...INFO, active_version: '202601020000' },
      check_frontend_update: { version: '202601030000', notes: '新界面' },
      updater_check: null,
    });
    await wrapper.get('[data-testid="update-button"]').trigger('click');
    await flushPromises();
    const text = document.body.textContent ?? '';
    expect(text).toContain('检查更新');
    expect(text).toContain('v1.0.6');
    expect(text).toContain('linux-x86_64');
    expect(text).toContain('在线更新');
    expect(text).not.toContain('内置');
    expect(text).toContain('只替换界面文件，不用重新安装客户端');
    expect(text).toContain('发现新版本 202601030000');
    expect(text).toContain('新界面');
    expect(text).toContain('立即更新');
    expect(text).toContain('涉及底层能力变更时需要更新整个客户端');
    expect(text).toContain('更新地址：http://127.0.0.1:9/desktop');
    (document.querySelector('[data-testid="client-check"]') as HTMLElement).click();
    await flushPromises();
    expect(document.body.textContent).toContain('客户端已是最新版本');
  });

  it('shows the built-in tag and the up-to-date text', async () => {
    const wrapper = await mountPanel({ desktop_info: INFO, check_frontend_update: null });
    await wrapper.get('[data-testid="update-button"]').trigger('click');
    await flushPromises();
    const text = document.body.textContent ?? '';
    expect(text).toContain('内置');
    expect(text).toContain('界面资源已是最新');
  });
});
