import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import dayjs from 'dayjs';
import { Message } from '@arco-design/web-vue';
import { perm, permFragmentMixin } from '@/directives/perm';
import { useUserStore } from '@/store/user';
import Breadcrumb from '@/components/Breadcrumb.vue';
import type { Order } from '@/api/order';
import { dateShortcuts } from '@/order/dateShortcuts';
import {
  amountRows,
  chargeItems,
  isTopUp,
  lineTypeName,
  mergedStaffs,
  mobileCell,
  placeholderFor,
  printModeOf,
  printTip,
  PRINT_TIP_CLOUD,
  PRINT_TIP_LOCAL,
  statusText,
  storedPrintMode,
} from '@/order/orderText';

vi.mock('@/api/order', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/api/order')>()),
  getOrderList: vi.fn(),
  getOrderDetail: vi.fn(),
  refundOrder: vi.fn(),
  destroyOrder: vi.fn(),
  printOrderInCloud: vi.fn(),
}));

vi.mock('@/receipt/receiptHtml', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/receipt/receiptHtml')>()),
  printReceiptHtml: vi.fn(),
}));

const api = await import('@/api/order');
const receiptHtml = await import('@/receipt/receiptHtml');
const { default: OrderPage } = await import('@/order/OrderPage.vue');

beforeAll(() => {
  window.matchMedia ??= (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => undefined,
      removeListener: () => undefined,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
});

const staff = (id: number, name: string, performance: string, commission: string) => ({
  staff_id: id,
  staff_name: name,
  performance,
  commission,
});

const sale: Order = {
  id: 7,
  order_number: '2612170001',
  type: 1,
  type_name: '项目消费',
  status_name: '已完成',
  refund: 0,
  refund_at: '',
  created_at: '2026-12-17 10:00:00',
  operator: { name: '店长' },
  member: { name: '张三', mobile: '13700000001', avatar: '' },
  remark: '',
  images: [],
  products: [
    {
      id: 1,
      type: 4,
      type_name: '服务',
      product_id: 11,
      product_name: '洗车',
      price: '30.00',
      number: 2,
      total_price: '60.00',
      staffs: [staff(3, '小王', '30.00', '3.00'), staff(4, '小李', '30.00', '3.00')],
    },
    {
      id: 2,
      type: 3,
      type_name: '商品',
      product_id: 12,
      product_name: '机油',
      price: '50.00',
      number: 1,
      total_price: '50.00',
      staffs: [staff(3, '小王', '50.10', '5.05')],
    },
  ],
  recharge_products: [],
  total_original_price: '110.00',
  deduct_amount: '0.00',
  grade_discount_price: '5.50',
  change_give: '0.00',
  card_deduct: '0.00',
  integral_deduct: '1.00',
  balance: '0.00',
  coupon_id: 0,
  coupon_name: '',
  coupon_discount: '0.00',
  pay_amount: '103.50',
  payment: { name: '现金' },
};

describe('order texts', () => {
  it('names the search type in the placeholder', () => {
    expect(placeholderFor('mobile')).toBe('请输入顾客手机号');
    expect(placeholderFor('name')).toBe('请输入顾客姓名');
    expect(placeholderFor('order_no')).toBe('请输入订单号');
  });

  it('merges staff by id in first appearance order with two-decimal sums', () => {
    expect(mergedStaffs(sale)).toEqual([
      staff(3, '小王', '80.10', '8.05'),
      staff(4, '小李', '30.00', '3.00'),
    ]);
    // 0.1 + 0.2 in yuan is 0.30, not a float sum.
    const floats = {
      products: [
        { ...sale.products![0], staffs: [staff(1, '甲', '0.1', '0.1')] },
        { ...sale.products![1], staffs: [staff(1, '甲', '0.2', '0.2')] },
      ],
    };
    expect(mergedStaffs(floats)[0]).toMatchObject({ performance: '0.30', commission: '0.30' });
    expect(mergedStaffs({ products: [] })).toEqual([]);
  });

  it('shows amount rows only above 0, "总金额：" always, the coupon by name', () => {
    expect(amountRows(sale).map((row) => [row.label, row.value])).toEqual([
      ['总金额：', '110.00'],
      ['等级折扣：', '5.50'],
      ['积分抵扣：', '1.00'],
      ['实收金额（现金）：', '103.50'],
    ]);
    const free: Order = { id: 1, total_original_price: 0, pay_amount: 0 };
    expect(amountRows(free).map((row) => row.label)).toEqual(['总金额：']);
    const coupon: Order = { ...free, coupon_id: 3, coupon_name: '满100减10', coupon_discount: 10 };
    expect(amountRows(coupon)).toEqual([
      { label: '总金额：', value: '0', money: true },
      { label: '使用优惠券：', value: '满100减10', money: false },
      { label: '优惠券抵扣：', value: '10', money: true },
    ]);
  });

  it('types every line of a points exchange as "积分兑换"', () => {
    const line = sale.products![0];
    expect(lineTypeName({ type: 7 }, line)).toBe('积分兑换');
    expect(lineTypeName({ type: 1 }, line)).toBe('服务');
  });

  it('recognises a top-up by its first line', () => {
    const topUp = { products: [{ ...sale.products![0], type: 1, product_id: 2 }] };
    expect(isTopUp(topUp)).toBe(true);
    expect(isTopUp(sale)).toBe(false);
    expect(isTopUp({ products: [] })).toBe(false);
  });

  it('masks mobiles without member:phone and lists the charge items', () => {
    expect(mobileCell('13700000001', false)).toBe('****');
    expect(mobileCell('13700000001', true)).toBe('13700000001');
    expect(chargeItems(sale)).toEqual(['洗车 x 2', '机油 x 1']);
    expect(statusText({ status_name: '已退款', refund_at: '2026-12-17 11:00:00' })).toBe(
      '已退款 2026-12-17 11:00:00',
    );
  });

  it('reads the print mode of the cached configuration', () => {
    expect(printModeOf({ print_mode: 'cloud' })).toBe('cloud');
    expect(printModeOf({ print_mode: 'local' })).toBe('local');
    expect(printModeOf(null)).toBe('local');
    expect(printTip('cloud')).toBe(PRINT_TIP_CLOUD);
    expect(printTip('local')).toBe(PRINT_TIP_LOCAL);
    const storage = (text: string | null) => ({ getItem: () => text });
    expect(storedPrintMode(storage(JSON.stringify({ print_mode: 'cloud' })))).toBe('cloud');
    expect(storedPrintMode(storage('{not json'))).toBe('local');
    expect(storedPrintMode(storage(null))).toBe('local');
  });

  it('offers the day-range shortcuts from a given day', () => {
    const now = () => dayjs('2026-12-17T15:00:00'); // a Thursday
    const days = Object.fromEntries(
      dateShortcuts(now).map((s) => [s.label, s.value().map((d) => dayjs(d).format('YYYY-MM-DD'))]),
    );
    expect(days).toEqual({
      今天: ['2026-12-17', '2026-12-17'],
      昨天: ['2026-12-16', '2026-12-16'],
      本周: ['2026-12-14', '2026-12-20'],
      本月: ['2026-12-01', '2026-12-31'],
      近30天: ['2026-11-18', '2026-12-17'],
    });
  });
});

let pinia: Pinia;
let wrapper: VueWrapper | undefined;
let rows: Order[];

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  localStorage.clear();
  rows = [
    { ...sale, id: 8, refund: 1, status_name: '已退款', refund_at: '2026-12-17 11:00:00' },
    sale,
  ];
  vi.mocked(api.getOrderList)
    .mockReset()
    .mockImplementation(async () => ({ list: rows, total: 35 }));
  vi.mocked(api.getOrderDetail)
    .mockReset()
    .mockImplementation(async (id: number) => rows.find((row) => row.id === id) ?? sale);
  vi.mocked(api.refundOrder).mockReset().mockResolvedValue();
  vi.mocked(api.destroyOrder).mockReset().mockResolvedValue();
  vi.mocked(api.printOrderInCloud).mockReset().mockResolvedValue();
  vi.spyOn(Message, 'success').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'error').mockReturnValue({ close: vi.fn() });
  vi.spyOn(Message, 'info').mockReturnValue({ close: vi.fn() });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

async function mountPage(permissions: string[] = ['*']) {
  useUserStore().permissions = permissions;
  wrapper = mount(OrderPage, {
    global: {
      plugins: [pinia],
      directives: { perm },
      mixins: [permFragmentMixin],
      components: { Breadcrumb },
    },
    attachTo: document.body,
  });
  await flushPromises();
  return wrapper;
}

const lastQuery = () => vi.mocked(api.getOrderList).mock.calls.at(-1)?.[0];
const tableRows = () =>
  wrapper!
    .findAll('tbody .arco-table-tr')
    .map((tr) => tr.findAll('.arco-table-td').map((td) => td.text().trim()));
const buttons = (text: string) =>
  wrapper!.findAll<HTMLElement>('button').filter((el) => el.text().trim() === text);
const drawer = () => document.body.querySelector<HTMLElement>('[data-testid="order-detail"]');
const drawerButton = (text: string) =>
  [...(drawer()?.querySelectorAll<HTMLButtonElement>('button') ?? [])].find(
    (el) => el.textContent?.trim() === text,
  );

async function openDetail(row = 1) {
  await wrapper!.findAll('[data-testid="order-detail-button"]')[row].trigger('click');
  await flushPromises();
}

describe('the order list', () => {
  it('loads once with the filter state and shows the rows', async () => {
    await mountPage();
    expect(api.getOrderList).toHaveBeenCalledTimes(1);
    expect(lastQuery()).toEqual({
      page: 1,
      pageSize: 10,
      searchType: 'order_no',
      words: '',
      created_at: [],
      total: 0,
      showTotal: true,
    });
    expect(tableRows()[1].slice(0, 7)).toEqual([
      '张三',
      '13700000001',
      '项目消费',
      '洗车 x 2机油 x 1',
      '¥103.50',
      '2026-12-17 10:00:00',
      '已完成',
    ]);
    expect(wrapper!.text()).toContain('订单管理');
  });

  it('changes the placeholder with the search type and searches from page 1', async () => {
    await mountPage();
    const input = () =>
      wrapper!.get<HTMLInputElement>('[data-testid="order-search"] input.arco-input');
    expect(input().element.placeholder).toBe('请输入订单编号');
    await wrapper!.get('[data-testid="order-search-type"]').trigger('click');
    await flushPromises();
    const option = [...document.body.querySelectorAll<HTMLElement>('.arco-select-option')].find(
      (el) => el.textContent?.trim() === '顾客手机号',
    )!;
    option.click();
    await flushPromises();
    expect(input().element.placeholder).toBe('请输入顾客手机号');
    await input().setValue('13700000001');
    await buttons('查询')[0].trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({ page: 1, searchType: 'mobile', words: '13700000001' });
  });

  it('"重置" reloads the page shown without words or range, keeping the search type', async () => {
    await mountPage();
    await wrapper!
      .get<HTMLInputElement>('[data-testid="order-search"] input.arco-input')
      .setValue('26');
    await buttons('查询')[0].trigger('click');
    await flushPromises();
    const pager = wrapper!.findAll('.arco-pagination-item').find((el) => el.text() === '3')!;
    await pager.trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({ page: 3, words: '26' });
    await wrapper!.get('[data-testid="order-reset"]').trigger('click');
    await flushPromises();
    expect(lastQuery()).toMatchObject({
      page: 3,
      searchType: 'order_no',
      words: '',
      created_at: [],
    });
  });

  it('offers "删除" only for refunded orders and reloads page 1 after it', async () => {
    await mountPage();
    expect(wrapper!.findAll('[data-testid="order-delete"]')).toHaveLength(1);
    await wrapper!.get('[data-testid="order-delete"]').trigger('click');
    await flushPromises();
    const popup = document.body.querySelector('.arco-popconfirm');
    expect(popup?.textContent).toContain('确认删除?');
    popup!.querySelector<HTMLButtonElement>('.arco-btn-primary')!.click();
    await flushPromises();
    expect(api.destroyOrder).toHaveBeenCalledWith(8);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(lastQuery()).toMatchObject({ page: 1 });
  });

  it('masks mobiles and hides "详情" without their keys', async () => {
    await mountPage(['stats:my-performance']);
    expect(tableRows()[1][1]).toBe('****');
    const details = wrapper!.findAll<HTMLElement>('[data-testid="order-detail-button"]');
    expect(details.every((el) => el.element.style.display === 'none')).toBe(true);
  });
});

describe('the order detail drawer', () => {
  it('shows the record, merged staff and the amounts above 0', async () => {
    await mountPage();
    await openDetail();
    expect(api.getOrderDetail).toHaveBeenCalledWith(7);
    const text = drawer()!.textContent ?? '';
    expect(text).toContain('订单编号：2612170001');
    expect(text).toContain('开单员工：店长');
    expect(text).toContain('备注：-');
    expect(text).toContain('13700000001');
    const staffRows = [
      ...drawer()!.querySelectorAll('[data-testid="order-detail-staffs"] tbody tr'),
    ].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent?.trim()));
    expect(staffRows).toEqual([
      ['小王', '80.10', '8.05'],
      ['小李', '30.00', '3.00'],
    ]);
    const amounts = drawer()!.querySelector('[data-testid="order-detail-amounts"]')!.textContent;
    expect(amounts).toContain('总金额： ¥110.00');
    expect(amounts).toContain('积分抵扣： ¥1.00');
    expect(amounts).not.toContain('余额抵扣');
    expect(text).not.toContain('充值信息');
  });

  it('refunds, says so, closes and reloads the list', async () => {
    await mountPage();
    await openDetail();
    const calls = vi.mocked(api.getOrderList).mock.calls.length;
    drawerButton('退单')!.click();
    await flushPromises();
    expect(api.refundOrder).toHaveBeenCalledWith(7);
    expect(Message.success).toHaveBeenCalledWith('操作成功');
    expect(vi.mocked(api.getOrderList).mock.calls.length).toBe(calls + 1);
  });

  it.each([
    { what: 'a refunded order', row: 0, permissions: ['*'] },
    { what: 'a user without order:refund', row: 1, permissions: ['order:detail'] },
  ])('offers no "退单" for $what', async ({ row, permissions }) => {
    await mountPage(permissions);
    await openDetail(row);
    expect(drawerButton('打印小票')).toBeTruthy();
    expect(drawerButton('退单')).toBeUndefined();
  });

  it('hides the mobile without member:phone and types exchange lines', async () => {
    rows = [{ ...sale, type: 7, type_name: '积分兑换' }];
    await mountPage(['order:detail']);
    await openDetail(0);
    expect(drawer()!.querySelector('[data-testid="order-detail-mobile"]')).toBeNull();
    const types = [
      ...drawer()!.querySelectorAll('[data-testid="order-detail-lines"] tbody tr td:first-child'),
    ].map((td) => td.textContent?.trim());
    expect(types).toEqual(['积分兑换', '积分兑换']);
  });

  it('prints in the cloud in cloud mode and says "提交成功"', async () => {
    localStorage.setItem('print-config', JSON.stringify({ print_mode: 'cloud' }));
    await mountPage();
    await openDetail();
    drawerButton('打印小票')!.click();
    await flushPromises();
    expect(api.printOrderInCloud).toHaveBeenCalledWith(7);
    expect(Message.success).toHaveBeenCalledWith('提交成功');
  });

  it('prints the receipt locally in local mode (the print dialog in a browser)', async () => {
    await mountPage();
    await openDetail();
    drawerButton('打印小票')!.click();
    await flushPromises();
    expect(api.printOrderInCloud).not.toHaveBeenCalled();
    expect(receiptHtml.printReceiptHtml).toHaveBeenCalledWith(
      expect.stringContaining(sale.order_number!),
    );
    expect(Message.info).toHaveBeenCalledWith('已调起打印，请在弹窗中选择打印机');
  });
});
