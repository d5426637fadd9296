import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { emptyDealResult } from '@/api/deal';

vi.mock('@/api/deal', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/deal')>()),
  dealExchangeIntegral: vi.fn(),
}));
vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getMemberDetail: vi.fn(),
}));
vi.mock('@/api/product', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/product')>()),
  getCategoryList: vi.fn(),
  getProductList: vi.fn(),
}));

const dealApi = await import('@/api/deal');
const memberApi = await import('@/api/member');
const productApi = await import('@/api/product');
const { default: IntegralExchangeDialog } = await import('@/trade/IntegralExchangeDialog.vue');

beforeAll(() => {
  window.matchMedia ??= (query: string) =>
    ({
      matches: false,
      media: query,
      addListener: () => undefined,
      removeListener: () => undefined,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      dispatchEvent: () => false,
    }) as unknown as MediaQueryList;
});

let wrapper: VueWrapper | undefined;
let points = 100;

beforeEach(() => {
  setActivePinia(createPinia());
  points = 100;
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'warning').mockReturnValue({ close: vi.fn() });
  vi.mocked(productApi.getCategoryList).mockResolvedValue([{ id: 3, name: '日用品' }] as never);
  vi.mocked(productApi.getProductList).mockResolvedValue({
    list: [{ id: 9, name: '毛巾', price: '20.00', integral: 30, type: 1 }],
    total: 1,
    page: 1,
  } as never);
  vi.mocked(memberApi.getMemberDetail).mockImplementation(
    async () => ({ id: 5, integral: points }) as never,
  );
  vi.mocked(dealApi.dealExchangeIntegral)
    .mockReset()
    .mockImplementation(async (body) => {
      points -= 30 * body.number;
      return { ...emptyDealResult(), exchange_integral: 30 * body.number, order_id: 1 };
    });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function openFor(memberPoints: number) {
  points = memberPoints;
  wrapper = mount(IntegralExchangeDialog, { attachTo: document.body });
  (wrapper.vm as unknown as { open: (id: number) => void }).open(5);
  await flushPromises();
  (document.querySelector('[data-testid="exchange-choose"]') as HTMLElement).click();
  await flushPromises();
}

const text = (testid: string) =>
  document.querySelector(`[data-testid="${testid}"]`)?.textContent?.trim();

describe('the points exchange dialog', () => {
  it('asks for the exchangeable items of the store, 12 a page', async () => {
    await openFor(100);
    expect(vi.mocked(productApi.getProductList).mock.calls[0][0]).toMatchObject({
      integral_switch: 1,
      page: 1,
      pageSize: 12,
    });
    expect(text('exchange-points')).toBe('当前积分：100');
  });

  it('bounds the quantity by the points: 100 points buy at most 3 of 30', async () => {
    await openFor(100);
    const quantity = document.querySelector(
      '[data-testid="exchange-quantity"] input',
    ) as HTMLInputElement;
    expect(quantity.getAttribute('aria-valuemax')).toBe('3');
    expect(text('exchange-required')).toBe('所需积分：30');
    expect(text('exchange-after')).toBe('兑换后积分：70');
  });

  it('says "积分不足" without a request when the points do not cover it', async () => {
    await openFor(20);
    expect(text('exchange-after')).toBe('兑换后积分：-10');
    expect(
      document
        .querySelector('[data-testid="exchange-after"]')
        ?.classList.contains('exchange-short'),
    ).toBe(true);
    (document.querySelector('[data-testid="exchange-submit"]') as HTMLElement).click();
    await flushPromises();
    expect(Message.warning).toHaveBeenCalledWith('积分不足');
    expect(dealApi.dealExchangeIntegral).not.toHaveBeenCalled();
  });

  it('exchanges, says "兑换成功" and reloads the points and the items', async () => {
    await openFor(100);
    const loads = vi.mocked(productApi.getProductList).mock.calls.length;
    (document.querySelector('[data-testid="exchange-submit"]') as HTMLElement).click();
    await flushPromises();
    expect(dealApi.dealExchangeIntegral).toHaveBeenCalledWith({
      member: { id: 5 },
      number: 1,
      product_id: 9,
    });
    expect(Message.success).toHaveBeenCalledWith('兑换成功');
    expect(text('exchange-points')).toBe('当前积分：70');
    expect(vi.mocked(productApi.getProductList).mock.calls.length).toBe(loads + 1);
  });
});
