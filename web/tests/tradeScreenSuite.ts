// The set-up the suites of the trade screens share: Arco's media queries answered, a fresh
// Pinia and local storage for each test, messages silenced, the store's payment methods and
// the requested-staff switch answered, and the mounted screen removed after each test.
// The suite mocks `getCommonConfig` of '@/api/common' and `getAppointDetail` of
// '@/api/commission' (vi.mock stays in the suite's own file, where Vitest hoists it).
import { afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import type { Component } from 'vue';
import { Message } from '@arco-design/web-vue';
import { getCommonConfig, type PaymentType } from '@/api/common';
import { getAppointDetail } from '@/api/commission';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import { stubMatchMedia } from './matchMedia';

/** Registers the hooks of a trade screen suite; `mountScreen` mounts one with `permissions`. */
export function tradeScreenSuite(paymentTypes: PaymentType[]) {
  let pinia: Pinia;
  let wrapper: VueWrapper | undefined;

  beforeAll(stubMatchMedia);

  beforeEach(() => {
    pinia = createPinia();
    setActivePinia(pinia);
    localStorage.clear();
    vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
    vi.spyOn(Message, 'warning').mockReturnValue({ close: vi.fn() });
    vi.mocked(getCommonConfig).mockResolvedValue({ payment_types: paymentTypes });
    vi.mocked(getAppointDetail).mockResolvedValue(false);
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
    vi.useRealTimers();
  });

  async function mountScreen(screen: Component, permissions = ['*']): Promise<VueWrapper> {
    useUserStore().permissions = permissions;
    wrapper = mount(screen, {
      global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
      attachTo: document.body,
    });
    await flushPromises();
    return wrapper;
  }

  return { mountScreen };
}
