import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import { emptyDealResult, type ApplyCardRequest } from '@/api/deal';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/deal', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/deal')>()),
  dealApplyCard: vi.fn(),
}));
vi.mock('@/api/card', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/card')>()),
  getCardList: vi.fn(),
}));
vi.mock('@/api/member', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/member')>()),
  getMemberList: vi.fn(async () => ({ list: [], total: 0, page: 1 })),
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
const cardApi = await import('@/api/card');
const commonApi = await import('@/api/common');
const commissionApi = await import('@/api/commission');
const { default: ApplyCardPage } = await import('@/trade/ApplyCardPage.vue');
const { default: TradeFooter } = await import('@/trade/TradeFooter.vue');
const { default: ConfirmDialog } = await import('@/trade/ConfirmDialog.vue');
const { default: MemberBar } = await import('@/trade/MemberBar.vue');

beforeAll(stubMatchMedia);

let pinia: Pinia;
let wrapper: VueWrapper | undefined;
let releaseSubmit: (() => void) | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'warning').mockReturnValue({ close: vi.fn() });
  vi.mocked(commonApi.getCommonConfig).mockResolvedValue({
    payment_types: [{ id: 1, name: '现金' }],
  });
  vi.mocked(commissionApi.getAppointDetail).mockResolvedValue(false);
  vi.mocked(cardApi.getCardList)
    .mockReset()
    .mockResolvedValue({
      list: [
        { id: 7, name: '洗车次卡', price: '100.00', type: 1 },
        { id: 8, name: '金卡储值', price: '1000.00', type: 3 },
      ],
      total: 2,
      page: 1,
    } as never);
  vi.mocked(dealApi.dealApplyCard)
    .mockReset()
    .mockImplementation(async (body) => {
      const due = body.type === '1' ? body.pay_amount : body.amount_form.price;
      if (body.submit) await new Promise<void>((resolve) => (releaseSubmit = resolve));
      return {
        ...emptyDealResult(),
        pay_amount: due,
        total_original_price: due,
        ...(body.submit ? { order_id: 31, member: { id: 5, balance: '0.00' } } : {}),
      };
    });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
  vi.useRealTimers();
});

async function mountScreen() {
  useUserStore().permissions = ['*'];
  wrapper = mount(ApplyCardPage, {
    global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
    attachTo: document.body,
  });
  await flushPromises();
  return wrapper;
}

const calls = () => vi.mocked(dealApi.dealApplyCard).mock.calls.map(([body]) => body);
const submissions = () => calls().filter((body: ApplyCardRequest) => body.submit);

async function pickCard(name: string) {
  const tile = wrapper!.findAll('[data-testid="card-tile"]').find((t) => t.text().includes(name));
  await tile!.trigger('click');
  await flushPromises();
}

async function typeMobile(mobile: string) {
  wrapper!.findComponent(MemberBar).vm.$emit('change', '', mobile);
  await flushPromises();
}

describe('the card opening screen', () => {
  it('opens in the stored mode and keeps a switch', async () => {
    localStorage.setItem('apply-card-type', '2');
    await mountScreen();
    expect(wrapper!.find('[data-testid="amount-form"]').exists()).toBe(true);
    expect(cardApi.getCardList).not.toHaveBeenCalled();
    await wrapper!.get('[data-testid="apply-mode"]').findAll('input')[0].setValue(true);
    await flushPromises();
    expect(localStorage.getItem('apply-card-type')).toBe('1');
    expect(cardApi.getCardList).toHaveBeenCalledTimes(1);
    expect(vi.mocked(cardApi.getCardList).mock.calls[0][0]).toMatchObject({
      page: 1,
      pageSize: 20,
      keywords: '',
    });
  });

  it('asks for a member before anything is priced or sent', async () => {
    await mountScreen();
    await pickCard('洗车次卡');
    expect(calls()).toHaveLength(0);
    wrapper!.findComponent(TradeFooter).vm.$emit('submit');
    await flushPromises();
    expect(Message.warning).toHaveBeenCalledWith('请选择会员');
    expect(document.body.textContent).toContain('选择会员');
    expect(calls()).toHaveLength(0);

    // A typed mobile is enough: the trade is priced for it.
    await typeMobile('13912345678');
    expect(calls()).toHaveLength(1);
    expect(calls()[0]).toMatchObject({
      type: '1',
      card_id: 7,
      pay_amount: '100.00',
      member: { mobile: '13912345678' },
      submit: false,
    });
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 100.00');
  });

  it('builds the top-up line 300 ms after both amounts are typed, and drops it when one is cleared', async () => {
    localStorage.setItem('apply-card-type', '2');
    await mountScreen();
    await typeMobile('13912345678');
    vi.useFakeTimers();
    const [credit, received] = wrapper!.findAll('[data-testid="amount-form"] input');
    await credit.setValue('1000');
    await credit.trigger('blur');
    await received.setValue('900');
    await received.trigger('blur');
    await vi.advanceTimersByTimeAsync(300);
    await flushPromises();
    expect(wrapper!.get('[data-testid="line-price"]').text()).toBe('¥900.00');
    expect(wrapper!.text()).toContain('¥1000.00');
    expect(calls().at(-1)).toMatchObject({
      type: '2',
      amount_form: { amount: '1000.00', price: '900.00' },
      pay_amount: '0',
    });
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 900.00');

    await received.setValue('');
    await received.trigger('blur');
    await vi.advanceTimersByTimeAsync(300);
    await flushPromises();
    expect(wrapper!.find('[data-testid="line-price"]').exists()).toBe(false);
    expect(wrapper!.get('[data-testid="trade-footer-amount"]').text()).toBe('¥ 0.00');
  });

  it('submits once when OK is pressed twice, then resets the line and the member', async () => {
    await mountScreen();
    await pickCard('洗车次卡');
    await typeMobile('13912345678');
    const confirm = wrapper!
      .findComponent(ConfirmDialog)
      .props('confirm') as () => Promise<boolean>;
    const first = confirm();
    const second = confirm();
    await flushPromises();
    expect(submissions()).toHaveLength(1);
    releaseSubmit?.();
    expect(await first).toBe(true);
    expect(await second).toBe(false);
    await flushPromises();
    expect(Message.success).toHaveBeenCalledWith(
      expect.objectContaining({ content: '会员卡办理成功' }),
    );
    expect(wrapper!.find('[data-testid="line-price"]').exists()).toBe(false);
    expect(wrapper!.get('[data-testid="trade-footer-count"]').text()).toBe('已选 0 张会员卡');
  });
});
