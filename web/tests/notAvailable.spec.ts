import { describe, expect, it } from 'vitest';
import { defineComponent } from 'vue';
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import NotAvailable from '@/components/NotAvailable.vue';
import { useAppStore } from '@/store/app';

const Page = defineComponent({ render: () => null });

async function subtitleAt(path: string, props: { title?: string } = {}) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useAppStore().serverMenu = [
    { name: 'Dashboard', title: '首页' },
    { name: 'Stock', title: '库存管理', children: [{ name: 'StockQuery', title: '库存查询' }] },
  ];
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/dashboard', name: 'Dashboard', component: Page },
      { path: '/stock/query', name: 'StockQuery', component: Page },
      { path: '/notification', name: 'Notification', component: Page },
      { path: '/exception/500', name: '500', component: Page, meta: { title: '500' } },
      { path: '/setting', name: 'Setting', component: Page },
    ],
  });
  await router.push(path);
  const wrapper = mount(NotAvailable, { props, global: { plugins: [pinia, router] } });
  const text = wrapper.get('.arco-result-subtitle').text();
  wrapper.unmount();
  return text;
}

describe('not-built placeholder', () => {
  it.each([
    { path: '/dashboard', props: {}, subtitle: '「首页」页面尚未上线' },
    { path: '/stock/query', props: {}, subtitle: '「库存查询」页面尚未上线' },
    { path: '/setting', props: { title: '打印设置' }, subtitle: '「打印设置」页面尚未上线' },
    { path: '/exception/500', props: {}, subtitle: '「500」页面尚未上线' },
    { path: '/notification', props: {}, subtitle: '该页面尚未上线' },
  ])('$path $props -> $subtitle', async ({ path, props, subtitle }) => {
    expect(await subtitleAt(path, props)).toBe(subtitle);
  });
});
