import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import { emptyDealResult, type UseCardRequest } from '@/api/deal';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/deal', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/deal')>()),
  dealUseCard: vi.fn(),
  dealNormal: vi.fn(),
}));
vi.mock('@/api/card', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/card')>()),
  getMemberCards: vi.fn(),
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
const { default: UseCardPage } = await import('@/trade/UseCardPage.vue');
const { default: MemberSelect } = await import('@/trade/MemberSelect.vue');

beforeAll(stubMatchMedia);

let pinia: Pinia;
let wrapper: VueWrapper | undefined;

const product = (id: number, name: string) => ({ id, name, price: '30.00', type: 2, images: [] });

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
  vi.mocked(cardApi.getMemberCards).mockResolvedValue([
    {
      id: 11,
      name: '洗车次卡',
      type: 1,
      type_name: '次卡',
      products: [
        { product: product(1, '洗车'), current_number: 2, number_type: 1, cost_price: '25.00' },
        { product: product(2, '打蜡'), current_number: 0, number_type: 1, cost_price: '25.00' },
      ],
      valid: 1,
      finished: 0,
      valid_type: 1,
      valid_type_name: '永久有效',
    },
    {
      id: 12,
      name: '月卡',
      type: 4,
      type_name: '时长卡',
      products: [
        { product: product(1, '洗车'), current_number: 0, number_type: 2, cost_price: '0.00' },
      ],
      valid: 1,
      finished: 0,
      valid_type: 2,
      valid_type_name: '有效期至 2027-01-15',
    },
  ] as never);
  vi.mocked(dealApi.dealUseCard)
    .mockReset()
    .mockImplementation(async (body) => ({
      ...emptyDealResult(),
      card_deduct: body.products.reduce((sum, line) => sum + line.card_cost_price * line.number, 0),
      member: { id: 5, balance: '50.00' },
    }));
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountWithMember() {
  useUserStore().permissions = ['*'];
  wrapper = mount(UseCardPage, {
    global: { plugins: [pinia], directives: { perm }, mixins: [permFragmentMixin] },
    attachTo: document.body,
  });
  await flushPromises();
  wrapper.findComponent(MemberSelect).vm.$emit('member-selected', {
    id: 5,
    name: '甲',
    mobile: '13700000001',
    balance: '50.00',
  });
  await flushPromises();
  return wrapper;
}

const inBody = (testid: string) => [...document.querySelectorAll(`[data-testid="${testid}"]`)];
const useCard = async (index: number) => {
  (inBody('card-use')[index] as HTMLElement).click();
  await flushPromises();
};
const gridItem = (name: string) =>
  wrapper!.findAll('[data-testid="card-item"]').find((item) => item.text().includes(name))!;
const cartRows = () => wrapper!.findAll('[data-testid="line-number"]');
const lastBody = () => vi.mocked(dealApi.dealUseCard).mock.calls.at(-1)![0] as UseCardRequest;

describe('the card use screen', () => {
  it("loads the member's usable cards into the choice, the balance first", async () => {
    await mountWithMember();
    expect(cardApi.getMemberCards).toHaveBeenCalledWith(5, 1);
    expect(inBody('card-surplus').map((cell) => cell.textContent?.trim())).toEqual([
      '余额：¥50.00',
      '洗车 x 2 次, 打蜡 x 0 次',
      '洗车 x 不限次数',
    ]);
  });

  it('refuses a used-up item without a line, and prices a usable one at its value of a use', async () => {
    await mountWithMember();
    await useCard(1);
    expect(gridItem('打蜡').text()).toContain('已用尽');
    expect(gridItem('打蜡').classes()).toContain('card-item-used');
    await gridItem('打蜡').trigger('click');
    expect(Message.warning).toHaveBeenCalledWith('该项目余次不足');
    expect(cartRows()).toHaveLength(0);

    await gridItem('洗车').trigger('click');
    await flushPromises();
    expect(cartRows()).toHaveLength(1);
    expect(lastBody()).toMatchObject({
      card_id: 11,
      pay_amount: 0,
      products: [{ id: 1, card_id: 11, card_cost_price: 25, number: 1 }],
    });
    // At most the two uses left.
    const max = cartRows()[0].find('input').attributes('aria-valuemax');
    expect(max).toBe('2');
  });

  it('keeps the cart when the same card is chosen again and empties it for another', async () => {
    await mountWithMember();
    await useCard(1);
    await gridItem('洗车').trigger('click');
    await flushPromises();
    await wrapper!.get('[data-testid="switch-card"]').trigger('click');
    await flushPromises();
    await useCard(1);
    expect(cartRows()).toHaveLength(1);
    await wrapper!.get('[data-testid="switch-card"]').trigger('click');
    await flushPromises();
    await useCard(2);
    expect(cartRows()).toHaveLength(0);
    expect(gridItem('洗车').text()).toContain('不限次数');
  });
});
