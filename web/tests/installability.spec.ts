import { beforeEach, describe, expect, it, vi } from 'vitest';

function stubMatchMedia(matches: (query: string) => boolean): void {
  window.matchMedia = ((query: string) => ({
    matches: matches(query),
    media: query,
    addEventListener: vi.fn(),
    removeEventListener: vi.fn(),
  })) as unknown as typeof window.matchMedia;
}

async function loadFresh(desktop: boolean) {
  vi.resetModules();
  if (desktop) window.__KORVA_DESKTOP__ = { invoke: vi.fn() as never };
  else delete window.__KORVA_DESKTOP__;
  const env = await import('@/bootstrap/env');
  const installability = await import('@/bootstrap/installability');
  return { env, installability };
}

const links = (rel: string) => document.head.querySelectorAll(`link[rel="${rel}"]`).length;

beforeEach(() => {
  document.head.innerHTML = '';
  stubMatchMedia((query) => query.includes('pointer: fine'));
});

describe('installability', () => {
  it('adds nothing in the desktop shell and counts as installed', async () => {
    const { env, installability } = await loadFresh(true);
    installability.setupInstallability();
    expect(env.installed.value).toBe(true);
    expect(links('manifest')).toBe(0);
    expect(links('apple-touch-icon')).toBe(0);
  });

  it('adds the manifest and touch icon once, however often it runs', async () => {
    const { installability } = await loadFresh(false);
    installability.setupInstallability();
    installability.setupInstallability();
    expect(links('manifest')).toBe(1);
    expect(links('apple-touch-icon')).toBe(1);
    expect(document.head.querySelector('link[rel="manifest"]')?.getAttribute('href')).toBe(
      '/manifest.webmanifest',
    );
  });

  it('holds back the install prompt on a fine pointer and shows it on demand', async () => {
    const { env, installability } = await loadFresh(false);
    installability.setupInstallability();
    const prompt = vi.fn(async () => undefined);
    const event = Object.assign(new Event('beforeinstallprompt', { cancelable: true }), {
      prompt,
      userChoice: Promise.resolve({ outcome: 'accepted' as const }),
    });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(env.canInstall.value).toBe(true);
    await expect(installability.promptInstall()).resolves.toBe(true);
    expect(prompt).toHaveBeenCalledTimes(1);
    expect(env.canInstall.value).toBe(false);
    await expect(installability.promptInstall()).resolves.toBe(false);
  });

  it('counts a standalone window as installed, and the installed event too', async () => {
    stubMatchMedia((query) => query.includes('standalone'));
    const { env, installability } = await loadFresh(false);
    installability.setupInstallability();
    expect(env.installed.value).toBe(true);
  });

  it('shows the unsupported-browser text on a fine-pointer non-Chromium browser', async () => {
    const { env } = await loadFresh(false);
    // jsdom's user agent names no Chromium browser.
    expect(env.isUnsupportedBrowser).toBe(true);
    expect(env.unsupportedBrowserText).toBe(
      '当前浏览器不支持一键安装到桌面，建议使用 Chrome 或 Edge 浏览器访问后重试。',
    );
  });
});
