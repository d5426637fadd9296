import { cloneDeep } from 'lodash-es';
import type { PaymentType } from '@/api/common';
import type { DealCoupon, NormalDealLine, TradeMember } from '@/api/deal';
import { toAmount, toCents, yuanOf } from '@/api/money';
import type { Product } from '@/api/product';
import type { LineStaff } from '@/components/staff-select/useStaffAssignment';
import { dealStaffs } from './dealLines';
import { uuid } from './uuid';

/** The cart of "项目消费": one line per item added, told apart by a random key. */

export interface CartLine {
  key: string;
  id: number;
  name: string;
  image: string;
  /** The line's selling price in yuan, editable. */
  price: number;
  /** The item's list price when it was added. */
  original_price: number;
  /** 1 product, 2 service. */
  type: number;
  stock: number;
  number: number;
  total: number;
  staffs?: LineStaff[];
}

export const SERVICE_MAX_QUANTITY = 999;

/** A new line for `product`: quantity 1 at its list price. */
export function newCartLine(product: Product, key: string = uuid()): CartLine {
  const price = yuanOf(product.price);
  return {
    key,
    id: product.id,
    name: product.name,
    image: product.images?.[0] ?? '',
    price,
    original_price: price,
    type: Number(product.type) || 0,
    stock: Number(product.stock) || 0,
    number: 1,
    total: price,
  };
}

/** The most of a line: a product's stock when it has some, else 999. */
export function quantityMax(line: Pick<CartLine, 'type' | 'stock'>): number {
  return line.type === 1 && line.stock > 0 ? Math.floor(line.stock) : SERVICE_MAX_QUANTITY;
}

/** `price` × `number`, exact at the cent. */
export function lineTotal(price: unknown, number: number): number {
  return ((toCents(price) ?? 0) * number) / 100;
}

/**
 * A quantity typed or stepped: below 1 removes the line (answers false), otherwise the line
 * takes it within its bound and refreshes its total (answers true).
 */
export function setQuantity(cart: CartLine[], line: CartLine, value: number | undefined): boolean {
  const wanted = Math.floor(Number(value) || 0);
  if (wanted < 1) {
    const index = cart.findIndex((entry) => entry.key === line.key);
    if (index >= 0) cart.splice(index, 1);
    return false;
  }
  line.number = Math.min(wanted, quantityMax(line));
  line.total = lineTotal(line.price, line.number);
  return true;
}

/** A price different from the list price makes the line custom-priced. */
export function isCustomPrice(line: Pick<CartLine, 'price' | 'original_price'>): boolean {
  return (toCents(line.price) ?? 0) !== (toCents(line.original_price) ?? 0);
}

export function dealLine(line: CartLine): NormalDealLine {
  return {
    id: line.id,
    price: toAmount(line.price ?? 0) ?? '0.00',
    number: line.number,
    staffs: dealStaffs(line.staffs),
    is_custom_price: isCustomPrice(line),
  };
}

/** What a held quick order keeps, restored exactly. */
export interface QuickOrderSnapshot {
  member: TradeMember;
  products: CartLine[];
  payment: PaymentType;
  couponId: number;
  couponName: string;
  couponDiscount: number | string;
  coupons: DealCoupon[];
  useIntegral: boolean;
  changeGive: number | null;
  remark: string;
  images: string[];
}

export function quickOrderSnapshot(state: QuickOrderSnapshot): QuickOrderSnapshot {
  return {
    member: { ...state.member },
    products: cloneDeep(state.products),
    payment: { ...state.payment },
    couponId: state.couponId,
    couponName: state.couponName,
    couponDiscount: state.couponDiscount,
    coupons: cloneDeep(state.coupons),
    useIntegral: state.useIntegral,
    changeGive: state.changeGive,
    remark: state.remark,
    images: [...state.images],
  };
}

/** A stored snapshot read back: every key present, whatever an older build left. */
export function readSnapshot(data: unknown): QuickOrderSnapshot {
  const raw = (data && typeof data === 'object' ? data : {}) as Partial<QuickOrderSnapshot>;
  return {
    member: { name: '', mobile: '-', balance: 0, ...(raw.member ?? {}) },
    products: Array.isArray(raw.products) ? cloneDeep(raw.products) : [],
    payment: { id: 0, name: '', ...(raw.payment ?? {}) },
    couponId: Number(raw.couponId) || 0,
    couponName: raw.couponName ?? '',
    couponDiscount: raw.couponDiscount ?? 0,
    coupons: Array.isArray(raw.coupons) ? cloneDeep(raw.coupons) : [],
    useIntegral: Boolean(raw.useIntegral),
    changeGive: typeof raw.changeGive === 'number' ? raw.changeGive : null,
    remark: typeof raw.remark === 'string' ? raw.remark : '',
    images: Array.isArray(raw.images) ? [...raw.images] : [],
  };
}
