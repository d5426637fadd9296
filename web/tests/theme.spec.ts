import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick } from 'vue';
import { createPinia, setActivePinia } from 'pinia';

let systemDark = false;

function stubSystemPreference(): void {
  window.matchMedia = ((query: string) => ({
    matches: query.includes('prefers-color-scheme: dark') ? systemDark : false,
    media: query,
    addEventListener: vi.fn(),
    removeEventListener: vi.fn(),
    addListener: vi.fn(),
    removeListener: vi.fn(),
  })) as unknown as typeof window.matchMedia;
}

async function startTheme() {
  vi.resetModules();
  const { useTheme } = await import('@/layout/useTheme');
  const { useAppStore } = await import('@/store/app');
  setActivePinia(createPinia());
  const theme = effectScope().run(() => useTheme())!;
  await nextTick();
  return { ...theme, appStore: useAppStore() };
}

beforeEach(() => {
  localStorage.clear();
  document.body.removeAttribute('arco-theme');
  systemDark = false;
  stubSystemPreference();
});

describe('theme memory', () => {
  it('starts on "auto" and applies the system preference through toggleTheme', async () => {
    systemDark = true;
    const { isDark, appStore } = await startTheme();
    expect(isDark.value).toBe(true);
    expect(appStore.theme).toBe('dark');
    expect(document.body.getAttribute('arco-theme')).toBe('dark');
    expect(localStorage.getItem('arco-theme')).toBe('auto');
  });

  it('stores the explicit choice away from the system, and "auto" back to it', async () => {
    const { isDark, toggleTheme, appStore } = await startTheme();
    expect(isDark.value).toBe(false);
    expect(document.body.hasAttribute('arco-theme')).toBe(false);

    toggleTheme();
    await nextTick();
    expect(localStorage.getItem('arco-theme')).toBe('dark');
    expect(appStore.theme).toBe('dark');
    expect(document.body.getAttribute('arco-theme')).toBe('dark');

    toggleTheme();
    await nextTick();
    expect(localStorage.getItem('arco-theme')).toBe('auto');
    expect(appStore.theme).toBe('light');
    expect(document.body.hasAttribute('arco-theme')).toBe(false);
  });

  it('keeps a remembered light theme on a dark system', async () => {
    systemDark = true;
    localStorage.setItem('arco-theme', 'light');
    const { isDark, appStore } = await startTheme();
    expect(isDark.value).toBe(false);
    expect(appStore.theme).toBe('light');
  });
});
