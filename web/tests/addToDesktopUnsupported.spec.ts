import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

vi.mock('@/bootstrap/env', async () => {
  const { ref } = await import('vue');
  return {
    isFinePointer: true,
    isUnsupportedBrowser: true,
    unsupportedBrowserText:
      '当前浏览器不支持一键安装到桌面，建议使用 Chrome 或 Edge 浏览器访问后重试。',
    installed: ref(false),
    canInstall: ref(false),
  };
});
vi.mock('@/bootstrap/installability', () => ({ promptInstall: vi.fn() }));

const { default: AddToDesktop } = await import('@/layout/AddToDesktop.vue');

describe('add-to-desktop on a browser that never offers an install prompt', () => {
  // Unmounted after each test, so the dialog's animation frames never outlive the test file.
  const mounted: { unmount: () => void }[] = [];
  afterEach(() => {
    mounted.splice(0).forEach((wrapper) => wrapper.unmount());
    document.body.innerHTML = '';
  });

  it('recommends another browser', async () => {
    const wrapper = mount(AddToDesktop, { attachTo: document.body });
    mounted.push(wrapper);
    await wrapper.get('[data-testid="add-to-desktop"]').trigger('click');
    await flushPromises();
    const text = document.body.textContent ?? '';
    expect(text).toContain('推荐使用浏览器');
    expect(text).toContain(
      '当前浏览器不支持一键安装到桌面，建议使用 Chrome 或 Edge 浏览器访问后重试。',
    );
    expect(text).not.toContain('下次一点即达');
  });
});
