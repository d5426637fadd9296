import type { Money } from '@/api/money';
import type { NewStockDocument, StockDirection } from '@/api/stock';
import { HAND_KINDS } from '@/api/stock';
import type { Product } from '@/api/product';
import { minuteNow } from './stockText';

/** The new-document dialog's form: its lines, their checks and the request. */

export interface DocumentLineForm {
  product_id: number;
  name: string;
  quantity: number | undefined;
  price: Money | undefined;
  /** Outbound: the stock when the product was added (0 when unknown). */
  stock: number;
}

export interface DocumentForm {
  sub_type: string;
  /** "YYYY-MM-DD HH:mm" */
  date: string;
  remark: string;
  lines: DocumentLineForm[];
}

export function blankDocument(direction: StockDirection, now: Date = new Date()): DocumentForm {
  return { sub_type: HAND_KINDS[direction][0], date: minuteNow(now), remark: '', lines: [] };
}

/**
 * The lines after "添加产品": every picked product once with quantity 1; inbound at price 0,
 * outbound at the product's cost and with its stock (both 0 when the product is not in
 * `products`, the full list the button loaded).
 */
export function linesFromPicked(
  direction: StockDirection,
  picked: readonly { product_id: number; name: string }[],
  products: readonly Product[],
): DocumentLineForm[] {
  return picked.map((item) => {
    const product = products.find((row) => row.id === item.product_id);
    return {
      product_id: item.product_id,
      name: item.name,
      quantity: 1,
      price: direction === 'in' ? 0 : (product?.cost_price ?? 0),
      stock: direction === 'in' ? 0 : Number(product?.stock) || 0,
    };
  });
}

/** The most an outbound line may take: its stock, or 9999 when the stock is 0. */
export function outboundMax(line: DocumentLineForm): number {
  return line.stock > 0 ? line.stock : 9999;
}

/** The first failing check in order, or null when the document may be posted. */
export function checkDocument(direction: StockDirection, form: DocumentForm): string | null {
  const word = direction === 'in' ? '入库' : '出库';
  if (form.lines.length === 0) return '请添加至少一个产品';
  for (const line of form.lines) {
    const quantity = line.quantity;
    if (quantity === undefined || quantity === null || !(Number(quantity) >= 1)) {
      return `请输入有效的${word}数量`;
    }
    if (direction === 'out' && line.stock > 0 && Number(quantity) > line.stock) {
      return `${line.name} 库存不足，当前库存: ${line.stock}`;
    }
    const price = line.price;
    if (price === undefined || price === null || price === '' || Number(price) < 0) {
      return `请输入有效的${word}单价`;
    }
  }
  return null;
}

/** The request of the form: the time with ":00" seconds, the signed-in user as operator. */
export function documentRequest(form: DocumentForm, operator: string): NewStockDocument {
  return {
    sub_type: form.sub_type,
    date: `${form.date}:00`,
    operator,
    remark: form.remark,
    products: form.lines.map((line) => ({
      product_id: line.product_id,
      quantity: Number(line.quantity),
      price: line.price ?? 0,
    })),
  };
}
