import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';

const env = vi.hoisted(() => ({
  isFinePointer: true,
  isUnsupportedBrowser: false,
  unsupportedBrowserText: '',
}));
const promptInstall = vi.hoisted(() => vi.fn());
const success = vi.hoisted(() => vi.fn());

vi.mock('@/bootstrap/env', async () => {
  const { ref } = await import('vue');
  return { ...env, installed: ref(false), canInstall: ref(false) };
});
vi.mock('@/bootstrap/installability', () => ({ promptInstall }));
vi.mock('@arco-design/web-vue', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@arco-design/web-vue')>()),
  Message: { success },
}));

const envModule = await import('@/bootstrap/env');
const { default: AddToDesktop } = await import('@/layout/AddToDesktop.vue');

const mounted: { unmount: () => void }[] = [];

afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount());
  document.body.innerHTML = '';
  envModule.installed.value = false;
  envModule.canInstall.value = false;
  promptInstall.mockReset();
  success.mockReset();
});

async function clickButton() {
  const wrapper = mount(AddToDesktop, { attachTo: document.body });
  mounted.push(wrapper);
  await wrapper.get('[data-testid="add-to-desktop"]').trigger('click');
  await flushPromises();
  return wrapper;
}

describe('add-to-desktop button', () => {
  it('is hidden once the app is installed', () => {
    envModule.installed.value = true;
    const wrapper = mount(AddToDesktop);
    mounted.push(wrapper);
    expect(wrapper.find('[data-testid="add-to-desktop"]').exists()).toBe(false);
  });

  it('shows the held install prompt and thanks the user who accepts', async () => {
    envModule.canInstall.value = true;
    promptInstall.mockResolvedValue(true);
    await clickButton();
    expect(promptInstall).toHaveBeenCalledTimes(1);
    expect(success).toHaveBeenCalledWith('已开始安装，请按浏览器提示完成');
    expect(document.body.textContent).not.toContain('下次一点即达');
  });

  it('does nothing more when the user declines the prompt', async () => {
    envModule.canInstall.value = true;
    promptInstall.mockResolvedValue(false);
    await clickButton();
    expect(success).not.toHaveBeenCalled();
  });

  it('explains the browser menu when no prompt is held', async () => {
    await clickButton();
    const text = document.body.textContent ?? '';
    expect(text).toContain('添加到桌面快捷方式');
    expect(text).toContain('将「柯沃掌柜」添加到桌面，下次一点即达：');
    expect(text).toContain('Windows / Mac（Chrome / Edge）：');
    expect(text).toContain('提示：若地址栏出现「安装」按钮，直接点击即可一键安装。');
  });
});
