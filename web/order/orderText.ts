import { centsText, toCents } from '@/api/money';
import {
  ORDER_SEARCH_TYPES,
  POINTS_EXCHANGE_TYPE,
  type Order,
  type OrderLine,
  type OrderLineStaff,
  type OrderSearchType,
} from '@/api/order';
import { StorageKey } from '@/bootstrap/storage';

/** The rules of the order list and the order detail drawer, apart from the components. */

export const FIRST_PLACEHOLDER = '请输入订单编号';
export const MASKED_MOBILE = '****';

export const PRINT_TIP_LOCAL =
  '本地打印：调用系统打印，请在弹窗中选择本机打印机并关闭页眉页脚。可在「设置 → 打印设置」切换打印方式。';
export const PRINT_TIP_CLOUD =
  '云打印：通过 SN 码绑定的打印机打印。可在「设置 → 打印设置」切换打印方式。';

export type PrintMode = 'local' | 'cloud';

const PRINT_CONFIG_KEY = StorageKey.printConfig;

/** The search field's placeholder once the search type was changed to `type`. */
export function placeholderFor(type: OrderSearchType): string {
  const label = ORDER_SEARCH_TYPES.find((choice) => choice.value === type)?.label ?? '';
  return `请输入${label}`;
}

export interface OrderFilters {
  searchType: OrderSearchType;
  words: string;
  created_at: string[];
}

export function blankFilters(): OrderFilters {
  return { searchType: 'order_no', words: '', created_at: [] };
}

/** "重置": the words and the range emptied, the search type kept. */
export function resetFilters(filters: OrderFilters): OrderFilters {
  return { ...filters, words: '', created_at: [] };
}

/** Whether the order has been refunded (`refund` 1). */
export function isRefunded(order: Pick<Order, 'refund'> | null | undefined): boolean {
  return Number(order?.refund) === 1;
}

/** The list's mobile cell: the number, or "****" for users without `member:phone`. */
export function mobileCell(mobile: string | undefined, canSeePhone: boolean): string {
  if (!canSeePhone) return MASKED_MOBILE;
  return mobile ?? '';
}

/** "收费项目": one text per line, the product's name, " x " and the quantity. */
export function chargeItems(order: Pick<Order, 'products'>): string[] {
  return (order.products ?? []).map((line) => `${line.product_name} x ${line.number}`);
}

/** A line's type in the drawer: every line of a points exchange is "积分兑换". */
export function lineTypeName(
  order: Pick<Order, 'type'>,
  line: Pick<OrderLine, 'type_name'>,
): string {
  return Number(order.type) === POINTS_EXCHANGE_TYPE ? '积分兑换' : line.type_name;
}

/** A top-up is recognised by its first line: `type` 1 and `product_id` 2. */
export function isTopUp(order: Pick<Order, 'products'>): boolean {
  const first = order.products?.[0];
  return Number(first?.type) === 1 && Number(first?.product_id) === 2;
}

/**
 * "业绩提成": the staff of every line merged by `staff_id` in the order they first appear; a
 * staff member met on several lines gets the sums of performance and commission, kept with
 * two decimals.
 */
export function mergedStaffs(order: Pick<Order, 'products'>): OrderLineStaff[] {
  const merged = new Map<
    number,
    { staff: OrderLineStaff; seen: number; performance: number; commission: number }
  >();
  for (const line of order.products ?? []) {
    for (const staff of line.staffs ?? []) {
      const entry = merged.get(staff.staff_id);
      const performance = toCents(staff.performance) ?? 0;
      const commission = toCents(staff.commission) ?? 0;
      if (!entry) {
        merged.set(staff.staff_id, { staff: { ...staff }, seen: 1, performance, commission });
        continue;
      }
      entry.seen += 1;
      entry.performance += performance;
      entry.commission += commission;
    }
  }
  return [...merged.values()].map(({ staff, seen, performance, commission }) =>
    seen === 1
      ? staff
      : { ...staff, performance: centsText(performance), commission: centsText(commission) },
  );
}

export interface AmountRow {
  label: string;
  value: string;
  /** Whether the currency symbol goes before the value (not for the coupon's name). */
  money: boolean;
}

function above0(value: unknown): boolean {
  return (toCents(value) ?? 0) > 0;
}

/**
 * The amount summary: "总金额：" always, every other amount only when above 0, the coupon's
 * name when the order names one, and the amount received with its payment method.
 */
export function amountRows(order: Order): AmountRow[] {
  const rows: AmountRow[] = [
    { label: '总金额：', value: String(order.total_original_price ?? 0), money: true },
  ];
  const optional: [string, unknown][] = [
    ['会员优惠：', order.deduct_amount],
    ['等级折扣：', order.grade_discount_price],
    ['订单优惠：', order.change_give],
    ['会员卡抵扣：', order.card_deduct],
    ['积分抵扣：', order.integral_deduct],
    ['余额抵扣：', order.balance],
  ];
  for (const [label, value] of optional) {
    if (above0(value)) rows.push({ label, value: String(value), money: true });
  }
  if (order.coupon_id && order.coupon_name) {
    rows.push({ label: '使用优惠券：', value: order.coupon_name, money: false });
  }
  if (above0(order.coupon_discount)) {
    rows.push({ label: '优惠券抵扣：', value: String(order.coupon_discount), money: true });
  }
  if (above0(order.pay_amount)) {
    rows.push({
      label: `实收金额（${order.payment?.name ?? ''}）：`,
      value: String(order.pay_amount),
      money: true,
    });
  }
  return rows;
}

/** "订单状态：" followed by the status and, after a space, the refund time. */
export function statusText(order: Pick<Order, 'status_name' | 'refund_at'>): string {
  return `${order.status_name ?? ''} ${order.refund_at ?? ''}`;
}

/** The print mode of the cached print configuration ("local" unless it says "cloud"). */
export function printModeOf(config: unknown): PrintMode {
  const mode = (config as { print_mode?: unknown } | null)?.print_mode;
  return mode === 'cloud' ? 'cloud' : 'local';
}

/** The print mode of the configuration cached in local storage, read without writing it. */
export function storedPrintMode(storage: Pick<Storage, 'getItem'> = localStorage): PrintMode {
  try {
    return printModeOf(JSON.parse(storage.getItem(PRINT_CONFIG_KEY) ?? 'null'));
  } catch {
    return 'local';
  }
}

export function printTip(mode: PrintMode): string {
  return mode === 'cloud' ? PRINT_TIP_CLOUD : PRINT_TIP_LOCAL;
}
