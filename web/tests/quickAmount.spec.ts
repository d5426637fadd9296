import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { defineComponent, h } from 'vue';
import { Message } from '@arco-design/web-vue';
import { emptyDealResult, type FastConsumeRequest } from '@/api/deal';
import { useMoney } from '@/components/useMoney';
import { tradeScreenSuite } from './tradeScreenSuite';

vi.mock('@/api/deal', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/deal')>()),
  dealFastConsume: vi.fn(),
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
const { readAmount, amountHint } = await import('@/trade/quickAmount');
const { default: QuickAmountPage } = await import('@/trade/QuickAmountPage.vue');

const suite = tradeScreenSuite([{ id: 1, name: '现金' }]);
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  vi.mocked(dealApi.dealFastConsume)
    .mockReset()
    .mockImplementation(async (body) => ({
      ...emptyDealResult(),
      pay_amount: body.price,
      total_original_price: body.price,
      total_price: body.price,
      ...(body.submit ? { order_id: 12 } : {}),
    }));
});

describe('the amount rule', () => {
  it.each([
    ['12.5', { text: '12.5', price: '12.50', positive: true }],
    ['0', { text: '', price: '0.00', positive: false }],
    ['-3', { text: '', price: '0.00', positive: false }],
    ['abc', { text: '', price: '0.00', positive: false }],
    ['', { text: '', price: '0.00', positive: false }],
    ['0.001', { text: '', price: '0.00', positive: false }],
    ['12.345', { text: '12.345', price: '12.35', positive: true }],
    ['1234567890123', { text: '123456789012', price: '123456789012.00', positive: true }],
  ])('reads %j', (typed, expected) => {
    expect(readAmount(typed)).toEqual(expected);
  });

  it('hints only at a text that is not above 0', () => {
    expect(amountHint('0')).toBe(' 收款金额必须大于 0');
    expect(amountHint('')).toBe('');
    expect(amountHint('3')).toBe('');
  });
});

/** Shows the money helper's symbol, as every other screen does. */
const Elsewhere = defineComponent({
  setup() {
    const { money } = useMoney();
    return () => h('span', { 'data-testid': 'elsewhere' }, money(8));
  },
});

async function mountScreen() {
  wrapper = await suite.mountScreen(
    defineComponent({ render: () => h('div', [h(QuickAmountPage), h(Elsewhere)]) }),
  );
  return wrapper;
}

const amountInput = () => wrapper!.get<HTMLInputElement>('[data-testid="quick-amount-input"]');
const calls = () => vi.mocked(dealApi.dealFastConsume).mock.calls;

async function type(text: string) {
  const input = amountInput();
  input.element.value = text;
  await input.trigger('input');
}

describe('the quick amount screen', () => {
  it('sends the coupon chosen in the bar and drops it when the customer changes', async () => {
    vi.mocked(dealApi.dealFastConsume).mockImplementation(async (body) => ({
      ...emptyDealResult(),
      pay_amount: body.price,
      coupons: [
        {
          id: 5,
          name: '满10减2',
          value_text: '2元',
          threshold_text: '满10元可用',
          scope_text: '全部项目可用',
          validity_text: '有效期至 2030-01-01 23:59',
          discount: 2,
        },
      ],
      coupon_id: body.coupon_id,
      coupon_discount: body.coupon_id ? 2 : 0,
    }));
    await mountScreen();
    vi.useFakeTimers();
    await type('20');
    await vi.advanceTimersByTimeAsync(300);
    await flushPromises();
    await wrapper!.get('[data-testid="coupon-bar"]').trigger('click');
    await flushPromises();
    (document.querySelector('[data-testid="coupon-card"]') as HTMLElement).click();
    await flushPromises();
    expect(calls().at(-1)![0].coupon_id).toBe(5);
    expect(wrapper!.get('[data-testid="coupon-bar"]').text()).toContain('满10减2');

    const name = wrapper!.get<HTMLInputElement>('[data-testid="member-bar-name"] input');
    name.element.value = '王先生';
    await name.trigger('input');
    await name.trigger('blur');
    await flushPromises();
    expect(calls().at(-1)![0].coupon_id).toBe(0);
  });

  it('focuses the amount field when it opens', async () => {
    await mountScreen();
    expect(document.activeElement).toBe(amountInput().element);
  });

  it('shows 12.50 on the line and prices it 300 ms after typing', async () => {
    await mountScreen();
    vi.useFakeTimers();
    await type('12.5');
    expect(wrapper!.get('[data-testid="line-price"]').text()).toBe('¥12.50');
    await vi.advanceTimersByTimeAsync(299);
    expect(calls()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await flushPromises();
    expect(calls()).toHaveLength(1);
    const [body, key] = calls()[0];
    expect(body).toEqual<FastConsumeRequest>({
      member: { name: '散客', mobile: '', balance: 0 },
      name: '快捷收款',
      price: '12.50',
      image: '',
      original_price: '12.50',
      staffs: [],
      payment: { id: 1, name: '现金' },
      submit: false,
      use_integral: 0,
      coupon_id: 0,
      images: [],
      remark: '',
    });
    expect(key).toBeUndefined();
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 12.50');
    expect(wrapper!.get('[data-testid="trade-footer-count"]').text()).toBe('已选 1 个项目');
  });

  it('empties the field for 0 and shows 0.00 due without a request when cleared', async () => {
    await mountScreen();
    vi.useFakeTimers();
    await type('20');
    await vi.advanceTimersByTimeAsync(300);
    await flushPromises();
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 20.00');
    await type('0');
    expect(amountInput().element.value).toBe('');
    await vi.advanceTimersByTimeAsync(600);
    expect(calls()).toHaveLength(1);
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 0.00');
    expect(wrapper!.get('[data-testid="trade-footer-count"]').text()).toBe('已选 0 个项目');
  });

  it('submits at once on Enter, without the dialog, and resets', async () => {
    await mountScreen();
    await type('30');
    await amountInput().trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(calls()).toHaveLength(1);
    const [body, key] = calls()[0];
    expect(body).toMatchObject({ price: '30.00', submit: true });
    expect(key).toMatch(/^[0-9a-f-]{36}$/);
    const dialog = document.querySelector('[data-testid="confirm-dialog"]');
    const container = dialog?.closest<HTMLElement>('.arco-modal-container');
    expect(!container || container.style.display === 'none').toBe(true);
    expect(Message.success).toHaveBeenCalledWith({ content: '操作成功', closable: true });
    expect(amountInput().element.value).toBe('');
    expect(wrapper!.get('[data-testid="line-price"]').text()).toBe('¥0.00');
  });

  it('refuses Enter without an amount', async () => {
    await mountScreen();
    await amountInput().trigger('keydown', { key: 'Enter' });
    await flushPromises();
    expect(Message.warning).toHaveBeenCalledWith('请输入正确的收款金额');
    expect(calls()).toHaveLength(0);
  });

  it('changes the currency symbol on every screen at once', async () => {
    await mountScreen();
    await type('5');
    expect(wrapper!.get('[data-testid="elsewhere"]').text()).toBe('¥8.00');
    await wrapper!.get('[data-testid="currency-picker"]').trigger('click');
    await flushPromises();
    const dollar = [...document.querySelectorAll('[data-testid="currency-choice"]')].find(
      (el) => el.textContent?.trim() === '$',
    ) as HTMLElement;
    dollar.click();
    await flushPromises();
    expect(localStorage.getItem('quick-amount-currency')).toBe('$');
    expect(wrapper!.get('[data-testid="currency-picker"]').text()).toBe('$');
    expect(wrapper!.get('[data-testid="line-price"]').text()).toBe('$5.00');
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toMatch(/^\$ /);
    expect(wrapper!.get('[data-testid="elsewhere"]').text()).toBe('$8.00');
  });
});
