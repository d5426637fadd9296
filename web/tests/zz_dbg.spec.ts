import { it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductList: vi.fn().mockResolvedValue({ code: 0, msg: '', data: { list: [{ id: 11, type: 1, name: 'x', price: 1, images: [] }], total: 1 } }),
  getCategoryList: vi.fn().mockResolvedValue({ code: 0, msg: '', data: [] }),
}));
const { default: ProductSelect } = await import('@/components/product-select/ProductSelect.vue');
it('dbg', async () => {
  const w = mount(ProductSelect, { props: { type: '1' }, attachTo: document.body });
  (w.vm as any).open([{ product_id: 11, name: 'x' }]);
  await flushPromises();
  console.log(document.body.innerHTML.slice(0, 6000));
});
