import type { FieldRule } from '@arco-design/web-vue';
import { toAmount, toCents } from '@/api/money';
import type { Product, ProductForm, ProductType } from '@/api/product';

/**
 * The product form's record and its load and save rules. Loading copies only truthy values
 * (a zero or empty value shows as an empty field); saving leaves every empty key out, and
 * the back end reads a missing key as the empty value of the field.
 */

export interface ProductEditor {
  id?: number;
  type: ProductType;
  name: string;
  bar_code: string;
  category_id?: number;
  subtitle: string;
  images: string[];
  unit: string;
  price?: number;
  member_price?: number;
  cost_price?: number;
  original_price?: number;
  remark: string;
  content: string;
  stock?: number;
  online?: 0 | 1;
  integral_switch?: 0 | 1;
  integral?: number;
}

/** The keys the form owns besides `id`, in the order they are sent. */
export const PRODUCT_FORM_KEYS = [
  'type',
  'name',
  'bar_code',
  'category_id',
  'subtitle',
  'images',
  'unit',
  'price',
  'member_price',
  'cost_price',
  'original_price',
  'remark',
  'content',
  'stock',
  'online',
  'integral_switch',
  'integral',
] as const satisfies readonly (keyof ProductEditor & keyof ProductForm)[];

type FormKey = (typeof PRODUCT_FORM_KEYS)[number];

const MONEY_KEYS = new Set<FormKey>(['price', 'member_price', 'cost_price', 'original_price']);

export const NAME_MAX = 30;
export const BAR_CODE_MAX = 30;

/** The empty form of a new item; `type` is the kind to preset. */
export function emptyProductForm(type: ProductType = 1): ProductEditor {
  return {
    id: undefined,
    type,
    name: '',
    bar_code: '',
    category_id: undefined,
    subtitle: '',
    images: [],
    unit: '',
    price: undefined,
    member_price: undefined,
    cost_price: undefined,
    original_price: undefined,
    remark: '',
    content: '',
    stock: undefined,
    online: undefined,
    integral_switch: undefined,
    integral: undefined,
  };
}

function toYuan(value: unknown): number | undefined {
  const cents = toCents(value);
  return cents === undefined ? undefined : cents / 100;
}

function toNumber(value: unknown): number | undefined {
  const n = typeof value === 'string' || typeof value === 'number' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : undefined;
}

function toFlag(value: unknown): 0 | 1 {
  return value ? 1 : 0;
}

/** The value a form key takes from a truthy detail value. */
function loadValue(key: FormKey, value: unknown): unknown {
  if (MONEY_KEYS.has(key)) return toYuan(value);
  if (key === 'online' || key === 'integral_switch') return toFlag(value);
  if (key === 'images') return Array.isArray(value) ? value.filter(Boolean) : [];
  if (key === 'type') return Number(value) === 2 ? 2 : 1;
  if (key === 'category_id' || key === 'stock' || key === 'integral') return toNumber(value);
  return value;
}

/**
 * The form of an existing item: `id` as opened, every other key the detail's value when it
 * is truthy, else the key's empty value.
 */
export function productFormFromDetail(id: number, detail: Partial<Product>): ProductEditor {
  const form = emptyProductForm(1);
  form.id = id;
  const target = form as unknown as Record<FormKey, unknown>;
  const source = detail as Record<string, unknown>;
  for (const key of PRODUCT_FORM_KEYS) {
    const value = source[key];
    if (value) target[key] = loadValue(key, value);
  }
  return form;
}

function isEmpty(value: unknown): boolean {
  if (value === undefined || value === null || value === '' || value === 0 || value === false) {
    return true;
  }
  if (typeof value === 'number' && Number.isNaN(value)) return true;
  return Array.isArray(value) && value.length === 0;
}

/**
 * The request of a save: only the keys holding a value, amounts as two-decimal texts. A
 * service has no stock, so a number typed while the item was a product is not sent for a
 * service.
 */
export function productFormRequest(form: ProductEditor): ProductForm {
  const request: Record<string, unknown> = {};
  if (form.id) request.id = form.id;
  for (const key of PRODUCT_FORM_KEYS) {
    let value: unknown = form[key];
    if (key === 'stock' && form.type !== 1) continue;
    if (key === 'images') value = (value as string[]).filter(Boolean);
    if (isEmpty(value)) continue;
    if (MONEY_KEYS.has(key)) value = toAmount(value);
    if (value !== undefined) request[key] = Array.isArray(value) ? [...value] : value;
  }
  return request as ProductForm;
}

export const productFormRules: Record<string, FieldRule[]> = {
  name: [
    { required: true, message: '请输入产品名称' },
    { maxLength: NAME_MAX, message: `产品名称最多${NAME_MAX}个字符` },
  ],
  bar_code: [{ maxLength: BAR_CODE_MAX, message: `产品条码最多${BAR_CODE_MAX}个字符` }],
  price: [{ required: true, message: '请输入产品价格' }],
};
