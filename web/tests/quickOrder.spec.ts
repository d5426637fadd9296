import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { emptyDealResult, type NormalDealRequest } from '@/api/deal';
import type { Product } from '@/api/product';
import { tradeScreenSuite } from './tradeScreenSuite';

vi.mock('@/api/deal', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/deal')>()),
  dealNormal: vi.fn(),
}));
vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getProductList: vi.fn(),
  getCategoryList: vi.fn(),
}));
vi.mock('@/api/common', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/common')>()),
  getCommonConfig: vi.fn(),
}));
vi.mock('@/api/commission', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/commission')>()),
  getAppointDetail: vi.fn(),
}));

const dealApi = await import('@/api/deal');
const productApi = await import('@/api/product');
const cartModule = await import('@/trade/quickOrderCart');
const { newCartLine, quantityMax, setQuantity, isCustomPrice, dealLine, readSnapshot } = cartModule;
const { useHeldOrderStore } = await import('@/trade/heldOrders');
const { default: QuickOrderPage } = await import('@/trade/QuickOrderPage.vue');

const SHAMPOO: Product = {
  id: 11,
  type: 1,
  name: '洗发水',
  price: '30.00',
  stock: 5,
  images: ['/p/1.jpg'],
};
const HAIRCUT: Product = { id: 12, type: 2, name: '剪发', price: '45.5', stock: 0 };

const suite = tradeScreenSuite([{ id: 3, name: '扫码收款' }]);
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  vi.mocked(productApi.getCategoryList).mockResolvedValue([{ id: 4, name: '洗护' }]);
  vi.mocked(productApi.getProductList)
    .mockReset()
    .mockResolvedValue({ list: [SHAMPOO, HAIRCUT], total: 2 });
  vi.mocked(dealApi.dealNormal)
    .mockReset()
    .mockImplementation(async (body) => {
      const cents = body.products.reduce(
        (sum, line) => sum + Math.round(Number(line.price) * 100) * line.number,
        0,
      );
      const total = (cents / 100).toFixed(2);
      return {
        ...emptyDealResult(),
        total_original_price: total,
        total_price: total,
        pay_amount: (Math.max(0, cents - Math.round(Number(body.change_give) * 100)) / 100).toFixed(
          2,
        ),
      };
    });
});

describe('cart lines', () => {
  it('starts a line at quantity 1 and the list price, with a key of its own', () => {
    const line = newCartLine(SHAMPOO);
    expect(line).toMatchObject({
      id: 11,
      name: '洗发水',
      image: '/p/1.jpg',
      price: 30,
      original_price: 30,
      type: 1,
      stock: 5,
      number: 1,
      total: 30,
    });
    expect(line.key).toMatch(/^[0-9a-f-]{36}$/);
    expect(newCartLine(SHAMPOO).key).not.toBe(line.key);
  });

  it.each([
    ['a product with stock 5', { type: 1, stock: 5 }, 5],
    ['a product without stock', { type: 1, stock: 0 }, 999],
    ['a product below zero', { type: 1, stock: -3 }, 999],
    ['a service', { type: 2, stock: 5 }, 999],
  ])('bounds the quantity of %s', (_name, line, max) => {
    expect(quantityMax(line)).toBe(max);
  });

  it('sets a quantity within its bound, refreshes the total and removes a line below 1', () => {
    const cart = [newCartLine(SHAMPOO), newCartLine(HAIRCUT)];
    expect(setQuantity(cart, cart[0], 9)).toBe(true);
    expect(cart[0]).toMatchObject({ number: 5, total: 150 });
    expect(setQuantity(cart, cart[1], 3)).toBe(true);
    expect(cart[1].total).toBe(136.5);
    expect(setQuantity(cart, cart[0], 0)).toBe(false);
    expect(cart.map((line) => line.name)).toEqual(['剪发']);
  });

  it('marks a line custom-priced only when its price differs from the list price', () => {
    const line = newCartLine(HAIRCUT);
    expect(isCustomPrice(line)).toBe(false);
    expect(dealLine(line)).toEqual({
      id: 12,
      price: '45.50',
      number: 1,
      staffs: [],
      is_custom_price: false,
    });
    line.price = 40;
    expect(dealLine(line)).toMatchObject({ price: '40.00', is_custom_price: true });
  });

  it('reads back a held snapshot with every key', () => {
    expect(readSnapshot({ products: [{ id: 1 }], changeGive: 5 })).toMatchObject({
      member: { name: '', mobile: '-', balance: 0 },
      products: [{ id: 1 }],
      couponId: 0,
      useIntegral: false,
      changeGive: 5,
      images: [],
    });
    expect(readSnapshot(null).changeGive).toBeNull();
  });
});

async function mountScreen(permissions = ['*']) {
  wrapper = await suite.mountScreen(QuickOrderPage, permissions);
  return wrapper;
}

const cards = () => wrapper!.findAll('[data-testid="item-card"]');
const lastRequest = () => vi.mocked(dealApi.dealNormal).mock.calls.at(-1)![0] as NormalDealRequest;
const footerAmount = () => wrapper!.get('[data-testid="trade-footer-amount"]').text();

describe('the quick order screen', () => {
  it('loads services first, the categories and 20 items', async () => {
    await mountScreen();
    expect(vi.mocked(productApi.getProductList).mock.calls[0][0]).toEqual({
      total: 0,
      page: 1,
      pageSize: 20,
      type: 2,
      words: '',
      category_id: 0,
    });
    const tags = wrapper!.findAll('[data-testid="item-category"]').map((tag) => tag.text());
    expect(tags).toEqual(['全部', '未分类', '洗护']);
    expect(cards()[0].text()).toContain('库存：5');
    expect(cards()[1].text()).not.toContain('库存');
    expect(wrapper!.text()).toContain('请从右侧选择产品/服务加入订单');
  });

  it('adds the same item twice as two lines and prices the whole cart', async () => {
    await mountScreen();
    await cards()[0].trigger('click');
    await cards()[0].trigger('click');
    await flushPromises();
    const request = lastRequest();
    expect(request.products).toHaveLength(2);
    expect(request).toMatchObject({
      member: { name: '散客', mobile: '-', balance: 0 },
      payment: { id: 3, name: '扫码收款' },
      submit: false,
      use_integral: 0,
      change_give: '0.00',
      coupon_id: 0,
      images: [],
      remark: '',
    });
    expect(footerAmount()).toBe('¥ 60.00');
    expect(wrapper!.get('[data-testid="trade-footer-count"]').text()).toBe('已选 2 个项目');
  });

  it('adds the one item a search finds and clears the search; two hits only filter', async () => {
    await mountScreen();
    const field = wrapper!.get<HTMLInputElement>('[data-testid="item-search"] input');
    vi.mocked(productApi.getProductList).mockResolvedValueOnce({ list: [HAIRCUT], total: 1 });
    await field.setValue('6901234567890');
    await field.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(vi.mocked(productApi.getProductList).mock.calls.at(-1)![0]).toMatchObject({
      words: '6901234567890',
    });
    expect(lastRequest().products).toEqual([
      { id: 12, price: '45.50', number: 1, staffs: [], is_custom_price: false },
    ]);
    expect(field.element.value).toBe('');

    const before = vi.mocked(dealApi.dealNormal).mock.calls.length;
    await field.setValue('69012');
    await field.trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(vi.mocked(dealApi.dealNormal).mock.calls.length).toBe(before);
    expect(field.element.value).toBe('69012');
  });

  it('clamps the order discount to the priced total when the field is left', async () => {
    await mountScreen();
    await cards()[0].trigger('click');
    await flushPromises();
    vi.useFakeTimers();
    const field = wrapper!.get<HTMLInputElement>('[data-testid="order-discount"] input');
    await field.setValue('50');
    await field.trigger('blur');
    await vi.advanceTimersByTimeAsync(300);
    await flushPromises();
    expect(lastRequest().change_give).toBe('30.00');
    expect(footerAmount()).toBe('¥ 0.00');
  });

  it('holds two lines with their amount and restores them exactly, once', async () => {
    await mountScreen();
    await cards()[0].trigger('click');
    await cards()[1].trigger('click');
    await flushPromises();
    const before = lastRequest();
    await wrapper!.get('[data-testid="trade-footer-hold"]').trigger('click');
    const store = useHeldOrderStore();
    expect(store.list).toHaveLength(1);
    expect(store.list[0]).toMatchObject({
      page: 'QuickOrder',
      pageTitle: '项目消费',
      summary: '已选 2 个项目',
      amount: 75.5,
    });
    expect(Message.success).toHaveBeenCalledWith('已挂单，可在「取单」中恢复');
    expect(JSON.parse(localStorage.getItem('korva-trade-pending-orders')!)).toHaveLength(1);
    await flushPromises();
    expect(wrapper!.text()).toContain('请从右侧选择产品/服务加入订单');
    expect(footerAmount()).toBe('¥ 0.00');

    await wrapper!.get('[data-testid="open-held"]').trigger('click');
    await flushPromises();
    (document.querySelector('[data-testid="held-order-restore"]') as HTMLElement).click();
    await flushPromises();
    expect(store.list).toHaveLength(0);
    expect(Message.success).toHaveBeenCalledWith('已恢复挂单');
    expect(lastRequest().products).toEqual(before.products);
    expect(footerAmount()).toBe('¥ 75.50');
  });

  it('refuses to hold an empty cart', async () => {
    await mountScreen();
    await wrapper!.get('[data-testid="trade-footer-hold"]').trigger('click');
    expect(Message.warning).toHaveBeenCalledWith('请先选择项目再挂单');
    expect(useHeldOrderStore().count).toBe(0);
  });
});
