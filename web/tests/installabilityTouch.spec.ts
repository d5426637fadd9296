import { describe, expect, it, vi } from 'vitest';

// A file of its own: install-prompt listeners of other suites would otherwise share the window.
window.matchMedia = ((query: string) => ({
  matches: false,
  media: query,
  addEventListener: vi.fn(),
  removeEventListener: vi.fn(),
})) as unknown as typeof window.matchMedia;

const env = await import('@/bootstrap/env');
const { promptInstall, setupInstallability } = await import('@/bootstrap/installability');

describe('installability on a touch device', () => {
  it('never holds back the browser install prompt', async () => {
    setupInstallability();
    const event = new Event('beforeinstallprompt', { cancelable: true });
    window.dispatchEvent(event);
    expect(env.isFinePointer).toBe(false);
    expect(event.defaultPrevented).toBe(false);
    expect(env.canInstall.value).toBe(false);
    await expect(promptInstall()).resolves.toBe(false);
  });
});
