import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import type { Product } from '@/api/product';
import { emptyProductForm, productFormFromDetail, productFormRequest } from '@/product/productForm';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductDetail: vi.fn(),
  saveProduct: vi.fn(),
}));

const api = await import('@/api/product');

beforeAll(stubMatchMedia);
const { default: EditProduct } = await import('@/product/EditProduct.vue');

const detail: Product = {
  id: 8,
  type: 1,
  name: '洗发水',
  bar_code: '6901234567890',
  category_id: 3,
  category: { name: '洗护' },
  subtitle: '',
  images: ['/uploads/1/a.png', 'https://cdn.example/b.jpg'],
  unit: '瓶',
  price: '25.50',
  member_price: 22,
  cost_price: '0.00',
  original_price: 0,
  remark: '备注',
  content: '<p>说明</p>',
  stock: 0,
  stock_warn: 5,
  online: 0,
  integral_switch: 1,
  integral: 300,
  sales_count: 12,
};

describe('loading a product into the form', () => {
  it('copies truthy values and leaves zero and empty values empty', () => {
    const form = productFormFromDetail(8, detail);
    expect(form).toEqual({
      id: 8,
      type: 1,
      name: '洗发水',
      bar_code: '6901234567890',
      category_id: 3,
      subtitle: '',
      images: ['/uploads/1/a.png', 'https://cdn.example/b.jpg'],
      unit: '瓶',
      price: 25.5,
      member_price: 22,
      // "0.00" is truthy text: it loads as the number 0.
      cost_price: 0,
      original_price: undefined,
      remark: '备注',
      content: '<p>说明</p>',
      stock: undefined,
      online: undefined,
      integral_switch: 1,
      integral: 300,
    });
  });

  it('keeps the id it was opened with and ignores keys the form does not own', () => {
    const form = productFormFromDetail(8, { ...detail, id: 99 });
    expect(form.id).toBe(8);
    expect(form).not.toHaveProperty('sales_count');
    expect(form).not.toHaveProperty('stock_warn');
  });

  it.each([
    { online: true, integral_switch: '1', expected: [1, 1] },
    { online: 1, integral_switch: false, expected: [1, undefined] },
    { online: null, integral_switch: 0, expected: [undefined, undefined] },
  ])('reads flags $online / $integral_switch as switch values', (flags) => {
    const form = productFormFromDetail(1, { ...detail, ...flags } as unknown as Product);
    expect([form.online, form.integral_switch]).toEqual(flags.expected);
  });

  it('reads a service and a missing image list', () => {
    const form = productFormFromDetail(2, { type: 2, name: '洗车', images: undefined });
    expect(form.type).toBe(2);
    expect(form.images).toEqual([]);
  });
});

describe('saving the form', () => {
  it('leaves out every empty key, so zero switches and stock arrive as absent', () => {
    const form = productFormFromDetail(8, detail);
    expect(productFormRequest(form)).toEqual({
      id: 8,
      type: 1,
      name: '洗发水',
      bar_code: '6901234567890',
      category_id: 3,
      images: ['/uploads/1/a.png', 'https://cdn.example/b.jpg'],
      unit: '瓶',
      price: '25.50',
      member_price: '22.00',
      remark: '备注',
      content: '<p>说明</p>',
      integral_switch: 1,
      integral: 300,
    });
  });

  it('sends a switch turned off as absent and one turned on as 1', () => {
    const form = emptyProductForm(1);
    Object.assign(form, { name: 'a', price: 1, online: 0, integral_switch: 1, stock: 0 });
    const request = productFormRequest(form);
    expect(request).not.toHaveProperty('online');
    expect(request).not.toHaveProperty('stock');
    expect(request.integral_switch).toBe(1);
  });

  it('sends no id, no empty image list and no stock for a new service', () => {
    const form = emptyProductForm(2);
    Object.assign(form, { name: '洗车', price: 30, stock: 5 });
    expect(productFormRequest(form)).toEqual({ type: 2, name: '洗车', price: '30.00' });
  });

  it('sends every amount as two-decimal text, whatever sum the field holds', () => {
    const form = emptyProductForm(1);
    Object.assign(form, {
      name: '毛巾',
      price: 0.1 + 0.2,
      member_price: 1.005,
      cost_price: 12,
      original_price: 99.999,
    });
    expect(productFormRequest(form)).toMatchObject({
      price: '0.30',
      member_price: '1.01',
      cost_price: '12.00',
      original_price: '100.00',
    });
  });

  it('sends the initial stock of a new product', () => {
    const form = emptyProductForm(1);
    Object.assign(form, { name: '毛巾', price: 9.9, stock: 20 });
    expect(productFormRequest(form)).toEqual({
      type: 1,
      name: '毛巾',
      price: '9.90',
      stock: 20,
    });
  });
});

describe('the product form dialog', () => {
  let wrapper: VueWrapper | undefined;
  type Editor = { open: (id?: number) => Promise<void> };

  beforeEach(() => {
    vi.mocked(api.getProductDetail).mockReset().mockResolvedValue(detail);
    vi.mocked(api.saveProduct).mockReset().mockResolvedValue({ id: 8 });
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    document.body.innerHTML = '';
    vi.useRealTimers();
  });

  async function mountForm() {
    wrapper = mount(EditProduct, {
      props: { categories: [{ id: 3, name: '洗护' }] },
      attachTo: document.body,
      // Real transitions, so the dialog says when it has closed.
      global: { stubs: { transition: false } },
    });
    return { form: wrapper, editor: wrapper.vm as unknown as Editor };
  }

  const modal = () =>
    document.body.querySelector('[data-testid="edit-product"]')?.closest('.arco-modal');
  const title = () => document.body.querySelector('.arco-modal-title')?.textContent?.trim();
  const input = (testid: string) =>
    document.body.querySelector<HTMLInputElement>(
      `[data-testid="${testid}"] input, input[data-testid="${testid}"]`,
    )!;
  const switchOn = (testid: string) =>
    document.body
      .querySelector(`[data-testid="${testid}"]`)!
      .classList.contains('arco-switch-checked');
  const ok = async () => {
    document.body.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!.click();
    await flushPromises();
  };
  const typeInto = async (testid: string, text: string) => {
    const el = input(testid);
    el.focus();
    el.value = text;
    el.dispatchEvent(new Event('input'));
    await flushPromises();
    // Number fields take the value when the field is left.
    el.blur();
    await flushPromises();
  };
  const chooseType = async (label: '产品' | '服务') => {
    const radio = Array.from(document.body.querySelectorAll<HTMLLabelElement>('.arco-radio')).find(
      (el) => el.textContent?.trim() === label,
    )!;
    radio.querySelector('input')!.click();
    await flushPromises();
  };

  it('edits a product with online 0: the switch shows off and the save sends no online', async () => {
    const { editor } = await mountForm();
    await editor.open(8);
    await flushPromises();
    expect(api.getProductDetail).toHaveBeenCalledWith(8);
    expect(title()).toBe('修改产品');
    expect(input('product-form-name').value).toBe('洗发水');
    expect(switchOn('product-form-online')).toBe(false);
    expect(document.body.textContent).toContain('剩余库存');
    expect(document.body.textContent).toContain('直接修改库存即可');
    await ok();
    expect(api.saveProduct).toHaveBeenCalledTimes(1);
    const sent = vi.mocked(api.saveProduct).mock.calls[0][0];
    expect(sent.id).toBe(8);
    expect(sent).not.toHaveProperty('online');
  });

  it('saves a service, then the next new item defaults to 服务', async () => {
    const { form, editor } = await mountForm();
    await editor.open();
    await flushPromises();
    expect(title()).toBe('创建产品');
    expect(document.body.textContent).toContain('初始化库存');
    await chooseType('服务');
    expect(document.body.textContent).not.toContain('初始化库存');
    await typeInto('product-form-name', '洗车');
    await typeInto('product-form-price', '30');
    await ok();
    expect(vi.mocked(api.saveProduct).mock.calls[0][0]).toMatchObject({ type: 2, name: '洗车' });
    expect(form.emitted('saved')).toEqual([[true]]);

    await editor.open();
    await flushPromises();
    const checked = document.body.querySelector('.arco-radio-checked');
    expect(checked?.textContent?.trim()).toBe('服务');
    expect(input('product-form-name').value).toBe('');
  });

  it('keeps the dialog open and sends nothing when the name or price is missing', async () => {
    const { editor } = await mountForm();
    await editor.open();
    await flushPromises();
    await ok();
    expect(api.saveProduct).not.toHaveBeenCalled();
    expect(document.body.textContent).toContain('请输入产品名称');
    expect(document.body.textContent).toContain('请输入产品价格');
    expect(modal()?.parentElement?.style.display).not.toBe('none');
  });

  it('keeps the dialog open when the back end refuses the save', async () => {
    vi.mocked(api.saveProduct).mockRejectedValue(new Error('名称已存在'));
    const { form, editor } = await mountForm();
    await editor.open(8);
    await flushPromises();
    await ok();
    expect(form.emitted('saved')).toBeUndefined();
    expect(input('product-form-name').value).toBe('洗发水');
  });

  it('closes without a form when the detail cannot be read', async () => {
    vi.mocked(api.getProductDetail).mockRejectedValue(new Error('商品不存在'));
    const { editor } = await mountForm();
    await editor.open(8);
    await flushPromises();
    await ok();
    expect(api.saveProduct).not.toHaveBeenCalled();
  });

  it('shows the points price only while points exchange is on', async () => {
    const { editor } = await mountForm();
    await editor.open();
    await flushPromises();
    expect(document.body.textContent).not.toContain('积分价格');
    document.body
      .querySelector<HTMLButtonElement>('[data-testid="product-form-integral-switch"]')!
      .click();
    await flushPromises();
    expect(document.body.textContent).toContain('积分价格');
  });

  it('empties the form once the dialog has closed after a save', async () => {
    const { form, editor } = await mountForm();
    await editor.open(8);
    await flushPromises();
    await ok();
    expect(form.emitted('saved')).toEqual([[false]]);
    await vi.waitFor(() => expect(input('product-form-name').value).toBe(''));
  });

  it('drops a late detail of an item when another one was opened meanwhile', async () => {
    let answer: (value: Product) => void = () => undefined;
    vi.mocked(api.getProductDetail).mockReturnValueOnce(
      new Promise<Product>((resolve) => (answer = resolve)),
    );
    const { editor } = await mountForm();
    void editor.open(8);
    await editor.open();
    answer(detail);
    await flushPromises();
    expect(title()).toBe('创建产品');
    expect(input('product-form-name').value).toBe('');
  });
});
