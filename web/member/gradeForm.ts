import type { FieldRule } from '@arco-design/web-vue';
import type { Grade, GradeDetail, GradeForm } from '@/api/member';

/** The grade form's record, its checks, and what a save sends. */

export const GRADE_NAME_MAX = 10;
export const GRADE_REMARK_MAX = 10;
export const DISCOUNT_TEXT_MAX = 10;
export const DISCOUNT_MIN = 0.1;
export const DISCOUNT_MAX = 9.9;

export interface GradeEditor {
  id?: number;
  name: string;
  has_discount: 0 | 1;
  /** The value field as typed, in 折. */
  discount: string;
  fast_consume_discount: 0 | 1;
  balance_only: 0 | 1;
  item_limit: 0 | 1;
  product_ids: number[];
  remark: string;
}

export function emptyGradeForm(): GradeEditor {
  return {
    id: undefined,
    name: '',
    has_discount: 0,
    discount: '',
    fast_consume_discount: 0,
    balance_only: 0,
    item_limit: 0,
    product_ids: [],
    remark: '',
  };
}

const flag = (value: unknown): 0 | 1 => (value && value !== '0' ? 1 : 0);

function discountText(value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  const n = Number(value);
  return Number.isFinite(n) ? String(n) : String(value);
}

/** The form of a grade from the list: missing switches read as 0, no linked items yet. */
export function gradeFormFromRecord(record: Partial<Grade>): GradeEditor {
  return {
    id: record.id,
    name: record.name ?? '',
    has_discount: flag(record.has_discount),
    discount: discountText(record.discount),
    fast_consume_discount: flag(record.fast_consume_discount),
    balance_only: flag(record.balance_only),
    item_limit: flag(record.item_limit),
    product_ids: [],
    remark: record.remark ?? '',
  };
}

/** The linked items of a grade's detail: every service, then every product, each once. */
export function linkedItemIds(detail: Partial<GradeDetail> | null | undefined): number[] {
  const ids: number[] = [];
  for (const entry of [...(detail?.link_service_ids ?? []), ...(detail?.link_product_ids ?? [])]) {
    const id = Number(entry?.product_id);
    if (Number.isInteger(id) && id > 0 && !ids.includes(id)) ids.push(id);
  }
  return ids;
}

/** Why a discount value cannot be saved, or undefined when it can. */
export function discountProblem(text: string): string | undefined {
  const value = text.trim();
  if (value === '') return '请输入等级折扣';
  if (!/^\d+(\.\d{1,2})?$/.test(value)) return '请输入0.1~9.9';
  const n = Number(value);
  if (n < DISCOUNT_MIN || n > DISCOUNT_MAX) return '请输入0.1~9.9';
  return undefined;
}

/**
 * The request of a save: the nine keys. Without a discount the value is not sent, and with
 * every item allowed no linked items are sent.
 */
export function gradeFormRequest(form: GradeEditor): GradeForm {
  const request: GradeForm = {
    name: form.name.trim(),
    has_discount: form.has_discount,
    discount: form.has_discount ? form.discount.trim() : '',
    fast_consume_discount: form.fast_consume_discount,
    balance_only: form.balance_only,
    item_limit: form.item_limit,
    product_ids: form.item_limit ? [...form.product_ids] : [],
    remark: form.remark.trim(),
  };
  return form.id ? { id: form.id, ...request } : request;
}

/** Checks over the whole form (the discount and the items depend on the choices). */
export function gradeFormRules(form: GradeEditor): Record<string, FieldRule[]> {
  return {
    name: [
      { required: true, message: '请输入等级名称' },
      {
        validator: (value, callback) =>
          callback(typeof value === 'string' && value.trim() ? undefined : '请输入等级名称'),
      },
      { maxLength: GRADE_NAME_MAX, message: `等级名称最多${GRADE_NAME_MAX}个字符` },
    ],
    has_discount: [
      { required: true, message: '请输入等级折扣' },
      {
        validator: (_value, callback) =>
          callback(form.has_discount ? discountProblem(form.discount) : undefined),
      },
    ],
    product_ids: [
      {
        validator: (_value, callback) =>
          callback(
            form.item_limit && form.product_ids.length === 0 ? '请选择享受折扣的项目' : undefined,
          ),
      },
    ],
    remark: [{ maxLength: GRADE_REMARK_MAX, message: `备注最多${GRADE_REMARK_MAX}个字符` }],
  };
}
