import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import ArcoVue, { Message } from '@arco-design/web-vue';
import dayjs from 'dayjs';
import { stubMatchMedia } from './matchMedia';

vi.mock('@/api/coupon', () => ({
  getCouponList: vi.fn(),
  getCouponStats: vi.fn(),
  getCouponSwitch: vi.fn(),
  saveCouponSwitch: vi.fn(),
  saveCoupon: vi.fn(),
  toggleCoupon: vi.fn(),
  deleteCoupon: vi.fn(),
  sendCoupon: vi.fn(),
  searchCouponMembers: vi.fn(),
  getCouponQrcode: vi.fn(),
  getCouponRecords: vi.fn(),
}));
vi.mock('@/api/product', async (original) => ({
  ...(await original<typeof import('@/api/product')>()),
  getProductList: vi.fn(),
}));

const api = await import('@/api/coupon');
const productApi = await import('@/api/product');
const { blankCouponForm, couponFormError, couponFormOf, couponRequest, presetRange, trendBars } =
  await import('@/marketing/couponForm');
const { default: CouponPage } = await import('@/marketing/CouponPage.vue');
const { default: CouponSendDialog } = await import('@/marketing/CouponSendDialog.vue');

beforeAll(stubMatchMedia);

describe('coupon form rules', () => {
  it('names the first broken rule in the screen order', () => {
    const cases: [Partial<ReturnType<typeof blankCouponForm>>, string][] = [
      [{ name: ' ', value: undefined }, '请填写优惠券名称'],
      [{ name: '券', type: 1, value: undefined }, '请填写折扣'],
      [{ name: '券', type: 2, value: 0 }, '请填写抵扣金额'],
      [{ name: '券', type: 1, value: 10, scope_type: 2 }, '折扣需小于 10 折'],
      [{ name: '券', type: 1, value: 9.9, scope_type: 2 }, '请选择适用的项目'],
      [{ name: '券', valid_type: 2, range: ['2030-01-01 10:00', ''] }, '请选择失效时间'],
      [
        { name: '券', valid_type: 2, range: ['2030-01-01 10:00', '2030-01-01 10:00'] },
        '失效时间需晚于生效时间',
      ],
      [{ name: '券', valid_type: 2, range: ['2030-01-01 10:00', '2030-01-02 10:00'] }, ''],
      [{ name: '券', type: 1, value: 9.9 }, ''],
    ];
    for (const [change, message] of cases) {
      expect(couponFormError({ ...blankCouponForm(), ...change }), JSON.stringify(change)).toBe(
        message,
      );
    }
  });

  it('sends the record as the back end reads it', () => {
    const amount = couponRequest({
      ...blankCouponForm(),
      name: ' 满减 ',
      value: 0.1 + 0.2,
      max_discount: 15,
      product_ids: [3],
      valid_days: undefined,
      per_limit: undefined,
      range: ['2030-01-01 10:00', '2030-01-02 10:00'],
    });
    expect(amount).toMatchObject({
      name: '满减',
      value: 0.3,
      max_discount: 0,
      product_ids: [],
      valid_days: 7,
      start_at: null,
      end_at: null,
      per_limit: 1,
    });
    const discount = couponRequest({
      ...blankCouponForm(),
      type: 1,
      value: 7.8,
      max_discount: 15,
      scope_type: 2,
      product_ids: [3],
      valid_type: 2,
      range: ['2030-01-01 10:00', '2030-01-02 10:00'],
    });
    expect(discount).toMatchObject({
      value: 7.8,
      max_discount: 15,
      product_ids: [3],
      start_at: '2030-01-01 10:00',
      end_at: '2030-01-02 10:00',
    });
  });

  it('copies a coupon with the defaults and presets 30 days', () => {
    const form = couponFormOf({ id: 4, name: 'x', type: 1, value: 7.8, status: 0 });
    expect(form).toMatchObject({ id: 4, type: 1, value: 7.8, status: 0, valid_days: 7, range: [] });
    expect(couponFormOf({ start_at: null, end_at: '2030-01-02 10:00' }).range).toEqual([
      '',
      '2030-01-02 10:00',
    ]);
    expect(presetRange(dayjs('2026-01-10 09:30'))).toEqual([
      '2026-01-10 09:30',
      '2026-02-09 23:59',
    ]);
  });

  it('draws trend bars of at least 3 %', () => {
    expect(trendBars([{ date: '01-01', issued: 0, used: 0 }])).toEqual([
      { date: '01-01', issued: 3, used: 3 },
    ]);
    expect(
      trendBars([
        { date: '01-01', issued: 200, used: 1 },
        { date: '01-02', issued: 50, used: 100 },
      ]),
    ).toEqual([
      { date: '01-01', issued: 100, used: 3 },
      { date: '01-02', issued: 25, used: 50 },
    ]);
  });
});

const row = {
  id: 9,
  name: '满100减20',
  type: 2,
  type_text: '抵扣券',
  value: 20,
  min_amount: 100,
  max_discount: 0,
  scope_type: 1,
  product_ids: [],
  valid_type: 1,
  valid_days: 7,
  start_at: null,
  end_at: null,
  per_limit: 1,
  total_count: 0,
  issued_count: 1,
  status: 0,
  remark: '',
  value_text: '20元',
  threshold_text: '满100元可用',
  scope_text: '全部项目可用',
  validity_text: '领取后7天有效',
  received_count: 1,
  used_count_real: 0,
};

describe('CouponPage', () => {
  beforeEach(() => {
    vi.mocked(api.getCouponList).mockResolvedValue({ list: [row as never], total: 1 });
    vi.mocked(api.getCouponStats).mockResolvedValue({
      coupon_count: 1,
      online_count: 0,
      issued_count: 1,
      used_count: 0,
      used_rate: 0,
      member_count: 1,
      today_issued: 1,
      discount_total: 0,
      trend: [],
    });
    vi.mocked(api.getCouponSwitch).mockRejectedValue(new Error('down'));
    vi.mocked(api.sendCoupon).mockReset();
    vi.mocked(productApi.getProductList).mockResolvedValue({ list: [], total: 0 });
  });

  it('lists coupons, counts a failed switch as on and refuses to send an unlisted coupon', async () => {
    const warning = vi.spyOn(Message, 'warning').mockImplementation(() => ({ close() {} }));
    const wrapper = mount(CouponPage, {
      global: { plugins: [ArcoVue], stubs: { Breadcrumb: true } },
      attachTo: document.body,
    });
    await flushPromises();
    expect(api.getCouponList).toHaveBeenCalledWith(expect.objectContaining({ page: 1 }));
    expect(wrapper.text()).toContain('满100减20');
    expect(wrapper.text()).toContain('满100元可用 · 全部项目可用');
    expect(wrapper.find('[data-testid="coupon-switch"]').classes()).toContain(
      'arco-switch-checked',
    );
    (
      wrapper.vm as unknown as { $: { setupState: { send: (r: unknown) => void } } }
    ).$.setupState.send(row);
    expect(warning).toHaveBeenCalledWith('请先上架该优惠券再派发');
    expect(api.sendCoupon).not.toHaveBeenCalled();
    wrapper.unmount();
  });
});

describe('CouponSendDialog', () => {
  it('asks for members, then sends to the chosen ones and shows the server message', async () => {
    vi.mocked(api.searchCouponMembers).mockResolvedValue([
      { id: 3, name: '', mobile: '13700000001' },
    ]);
    vi.mocked(api.sendCoupon).mockReset().mockResolvedValue('已派发 1 张');
    const warning = vi.spyOn(Message, 'warning').mockImplementation(() => ({ close() {} }));
    const success = vi.spyOn(Message, 'success').mockImplementation(() => ({ close() {} }));
    const wrapper = mount(CouponSendDialog, {
      global: { plugins: [ArcoVue] },
      attachTo: document.body,
    });
    const dialog = wrapper.vm as unknown as { open: (row: unknown) => void };
    dialog.open({ ...row, status: 1 });
    await flushPromises();
    expect(api.searchCouponMembers).toHaveBeenCalledWith('');
    const state = (
      wrapper.vm as unknown as {
        $: { setupState: { confirm: () => Promise<boolean>; memberIds: number[]; target: string } };
      }
    ).$.setupState;
    expect(await state.confirm()).toBe(false);
    expect(warning).toHaveBeenCalledWith('请选择要派发的会员');
    expect(api.sendCoupon).not.toHaveBeenCalled();

    state.memberIds = [3];
    expect(await state.confirm()).toBe(true);
    expect(api.sendCoupon).toHaveBeenCalledWith({ id: 9, member_ids: [3], to_all: 0, count: 1 });
    expect(success).toHaveBeenCalledWith('已派发 1 张');

    state.target = 'all';
    vi.mocked(api.sendCoupon).mockResolvedValue('');
    expect(await state.confirm()).toBe(true);
    expect(api.sendCoupon).toHaveBeenLastCalledWith({ id: 9, member_ids: [], to_all: 1, count: 1 });
    expect(success).toHaveBeenLastCalledWith('派发完成');
    wrapper.unmount();
  });
});
