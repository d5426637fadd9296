import type { Order } from '@/api/order';
import { centsText, toCents } from '@/api/money';
import type { PrintConfig } from './printConfig';

/**
 * What a receipt shows, decided once from the order and the print configuration; the bitmap
 * and the HTML receipt both lay out this record.
 */
export interface ReceiptProduct {
  name: string;
  /** Quantity, two spaces and the line total with two decimals. */
  amount: string;
}

export interface ReceiptContent {
  title: string;
  info: string[];
  products: ReceiptProduct[];
  totals: string[];
  /** The order number printed as Code 39 bars, when the barcode is on and there is one. */
  barcode: string;
  /** The text of the store's QR code, when the QR switch is on and the store has one. */
  qrcode: string;
  endnote: string;
}

/** Two decimals without currency symbol; amounts that are not amounts print as 0.00. */
export function amountText(value: unknown): string {
  return centsText(toCents(value) ?? 0);
}

const positive = (value: unknown) => (toCents(value) ?? 0) > 0;
const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** The print time: the local time in the "zh-CN" locale with a 24-hour clock. */
export function printTimeText(now: Date): string {
  return now.toLocaleString('zh-CN', { hour12: false });
}

export function receiptContent(order: Order, config: PrintConfig, now: Date): ReceiptContent {
  const info: string[] = [];
  const add = (on: boolean, label: string, value: unknown) => {
    const shown = text(value);
    if (on && shown !== '') info.push(label + shown);
  };
  add(config.member_name, '会员名：', order.member?.name);
  add(config.member_mobile, '手机号：', order.member?.mobile);
  add(config.phone, '门店电话：', config.store_contact_mobile);
  add(config.address, '门店地址：', config.store_address);
  add(config.operator, '操作人：', order.operator?.name);
  info.push(`创单时间：${text(order.created_at)}`);
  info.push(`打印时间：${printTimeText(now)}`);

  const products = (order.products ?? []).map((line) => ({
    name: text(line.product_name),
    amount: `${Number(line.number) || 0}  ${amountText(line.total_price)}`,
  }));

  const totals = [`总计：${amountText(order.total_original_price)}`];
  if (positive(order.deduct_amount)) totals.push(`优惠金额：${amountText(order.deduct_amount)}`);
  if (positive(order.balance)) totals.push(`余额支付：${amountText(order.balance)}`);
  if (positive(order.pay_amount)) totals.push(`实际支付：${amountText(order.pay_amount)}`);
  if (order.payment?.name) totals.push(`支付方式：${order.payment.name}`);
  const number = text(order.order_number);
  totals.push(`订单号：${number}`);

  return {
    title: text(config.name),
    info,
    products,
    totals,
    barcode: config.barcode ? number : '',
    qrcode: config.qrcode ? text(config.store_qrcode) : '',
    endnote: text(config.endnote),
  };
}
