import { postData, postPage } from './client';
import { toAmount, type Money } from './money';
import type { Paged, PageQuery } from './types';

/** Stock documents (inbound and outbound) and the movement journal. */

export type StockDirection = 'in' | 'out';

/** Every kind of movement and its name; a kind missing here shows as it is. */
export const STOCK_KIND_NAMES: Record<string, string> = {
  purchase: '采购入库',
  init: '初始化库存入库',
  return: '退货入库',
  overflow: '库存报溢',
  other_in: '其他入库',
  distribute_in: '配销入库',
  consume_store: '销售出库-门店',
  consume_online: '销售出库-网店',
  point_exchange: '积分兑换出库',
  group_buy: '拼团出库',
  damage: '报损出库',
  other_out: '其他出库',
  distribute_out: '配销出库',
};

/** The kinds the screens create, the first one preset. */
export const HAND_KINDS: Record<StockDirection, string[]> = {
  in: ['purchase', 'overflow', 'other_in'],
  out: ['damage', 'other_out'],
};

export function stockKindName(subType: string | undefined): string {
  if (!subType) return '';
  return STOCK_KIND_NAMES[subType] ?? subType;
}

export interface StockDocumentLine {
  product_id?: number;
  name: string;
  quantity: number;
  price: Money;
}

export interface StockDocument {
  id: number;
  order_no: string;
  type?: StockDirection;
  sub_type: string;
  sub_type_text?: string;
  date: string;
  operator: string;
  remark: string;
  created_at: string;
  products?: StockDocumentLine[];
}

export interface StockMovement {
  id: number;
  order_no: string;
  transaction_type: StockDirection;
  transaction: { sub_type?: string; sub_type_text: string; date: string; operator: string };
  quantity: number;
  price: Money;
  stock_after: number;
  remark: string;
  product: { id?: number; name: string };
}

export interface StockListQuery extends PageQuery {
  keyword?: string;
  type: StockDirection;
}

export interface StockHistoryQuery extends PageQuery {
  type: '' | StockDirection;
  product_id?: number;
  words?: string;
}

/** A page that may carry its own `page` and `perPage` (1 and 10 when absent). */
export interface StockPage<T> extends Paged<T> {
  page: number;
  perPage: number;
}

async function stockPage<T>(url: string, query: unknown): Promise<StockPage<T>> {
  const data = await postData<Partial<StockPage<T>> | null>(url, query);
  return {
    list: Array.isArray(data?.list) ? data.list : [],
    total: Math.max(0, Math.trunc(Number(data?.total) || 0)),
    page: Math.max(1, Math.trunc(Number(data?.page) || 1)),
    perPage: Math.max(1, Math.trunc(Number(data?.perPage) || 10)),
  };
}

export const getStockList = (query: StockListQuery) =>
  stockPage<StockDocument>('/api/store/stock/list', query);

export const getStockDetail = (id: number) =>
  postData<StockDocument | null>('/api/store/stock/detail', { id }).then(
    (data) => data ?? ({ products: [] } as unknown as StockDocument),
  );

export const getStockHistory = (query: StockHistoryQuery) =>
  postPage<StockMovement>('/api/store/stock/history', query);

export interface NewStockDocument {
  sub_type: string;
  /** "YYYY-MM-DD HH:mm:ss", local time. */
  date: string;
  operator: string;
  remark: string;
  products: { product_id: number; quantity: number; price: Money }[];
}

function documentBody(doc: NewStockDocument) {
  return {
    ...doc,
    products: doc.products.map((line) => ({
      product_id: line.product_id,
      quantity: line.quantity,
      price: toAmount(line.price) ?? '0.00',
    })),
  };
}

export const postStockInbound = (doc: NewStockDocument) =>
  postData<unknown>('/api/store/stock/inbound', documentBody(doc)).then(() => undefined);

export const postStockOutbound = (doc: NewStockDocument) =>
  postData<unknown>('/api/store/stock/outbound', documentBody(doc)).then(() => undefined);

/** Whether sales may take a product's stock below zero (refused until the store allows it). */
export const getSellBelowZero = () =>
  postData<{ sell_below_zero?: number } | null>('/api/store/setting/stock/detail', {}).then(
    (data) => Number(data?.sell_below_zero) === 1,
  );

export const saveSellBelowZero = (allowed: boolean) =>
  postData<unknown>('/api/store/setting/stock/form', { sell_below_zero: allowed ? 1 : 0 }).then(
    () => undefined,
  );
